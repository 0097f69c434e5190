// The expression language, the variable stores and the tags SET, CONST, ERASE and "?".
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "engine/script/expression.h"
#include "engine/script/random.h"
#include "engine/script/reader.h"
#include "engine/script/system_value.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "tests/language/language_test_support.h"
#include "engine/engine.h"

namespace {

using Expressions = LanguageTest;

// Runs a SET tag as the dispatcher would.
void set(const std::string& assignment) {
  // tagSet expects the command name and a space before the assignment, without the angle brackets.
  std::string tag = "SET " + sjis(assignment);
  // The handler takes a writable, zero-terminated buffer, hence the copy and the zero added at the
  // end.
  std::vector<char> buffer(tag.begin(), tag.end());
  buffer.push_back(0);
  tagSet(engine(), buffer.data());
}

struct NumberCase {
  const char* assignment;
  int32_t value;
};

TEST_F(Expressions, NumericAssignmentsFollowTheEvaluationRules) {
  // Division and remainder round toward zero: -7/2 is -3 and -7%3 is -1. Dividing by zero gives 0.
  // Reading stops at what cannot continue the expression: "1 +2" ends at the space, "4(5)" at the
  // parenthesis. Results wrap at 32 bits, so 65536*65536 is 0, but a literal that is too large is
  // held at INT32_MAX, in hexadecimal too.
  const NumberCase cases[] = {
      {"A=1+2*3", 7},           {"A=(1+2)*3", 9},       {"A=7/2", 3},
      {"A=-7%3", -1},           {"A=-5", -5},           {"A=#10", 16},
      {"A=-7/2", -3},           {"A=7%-3", 0} /* "-" is no sign here: 7 % (operator) */,          {"A=2*3*4", 24},
      {"A=10-2-3", 5},          {"A=8/2/2", 2},         {"A=((2+3)*(4-1))", 15},
      {"A=4(5)", 4},            {"A=1 +2", 1},          {"A=3,4", 3},
      {"A=2147483647+1", INT32_MIN}, {"A=65536*65536", 0}, {"A=99999999999", INT32_MAX},
      {"A=#FFFFFFFF", INT32_MAX}, {"A=#7fffffff", INT32_MAX}, {"A=5/0", 0},
      {"A=5%0", 0},             {"A=", 0},              {"A=#FF8000", 0xFF8000},
  };
  for (const NumberCase& c : cases) {
    set(c.assignment);
    EXPECT_EQ(number("A"), c.value) << c.assignment;
  }
}

TEST_F(Expressions, DividingTheSmallestNumberByMinusOneWrapsInsteadOfFaulting) {
  // The true quotient, 2147483648, does not fit in 32 signed bits. Plain signed division of this
  // pair is undefined in C++ and faults on x86, so the evaluator has to treat it apart.
  setNumericVariable("M", INT32_MIN);
  setNumericVariable("N", -1);
  set("A=M/N");
  EXPECT_EQ(number("A"), INT32_MIN);
  set("B=M%N");
  EXPECT_EQ(number("B"), 0);
}

TEST_F(Expressions, StringExpressionsJoinOnlyWhatFollowsAPlus) {
  setNumericVariable("N", -5);
  // A plus appends the next operand as text, so "ab"+1+2 gives ab12 and not ab3. A space or a
  // minus after an operand ends the expression, and what follows is dropped. In Shift-JIS the
  // second byte of 表 is 0x5C, the code of the backslash, so this case also shows that the bytes of
  // a character are kept together.
  const std::pair<const char*, const char*> cases[] = {
      {"S=\"ab\"+1+2", "ab12"}, {"S=1+\"x\"", "1x"},   {"S=\"ab\" + \"c\"", "ab"},
      {"S=\"a\"-\"b\"", "a"},   {"S=\"x\"+N", "x-5"},  {"S=\"a b\"", "a b"},
      {"S=\"表示\"+\"です\"", "表示です"},
  };
  for (const auto& [assignment, expected] : cases) {
    set(assignment);
    EXPECT_EQ(text("S"), expected) << assignment;
  }
}

TEST_F(Expressions, ANameMayLiveInBothStoresAndReadersTakeTheString) {
  set("A=1");
  set("A=\"x\"");
  // The second SET fills the string store and leaves the number in place. Reading by name prefers
  // the string: the text goes to out and the result is 0, not 1. One ERASE removes both.
  EXPECT_EQ(number("A"), 1);
  EXPECT_EQ(text("A"), "x");
  char out[256];
  EXPECT_EQ(readValue("A", out), 0);
  EXPECT_STREQ(out, "x");
  EXPECT_EQ(getVariable("A", out), 0);
  EXPECT_STREQ(out, "x");
  char tag[] = "ERASE A";
  tagErase(engine(), tag);
  EXPECT_FALSE(hasNumber("A"));
  EXPECT_EQ(text("A"), "<missing>");
}

TEST_F(Expressions, SystemValuesAreReadOnlyExceptTheRandomRange) {
  TraceCapture traces;
  engine().random.seed(1);
  set("_SYS_RANDMAX=6");
  EXPECT_EQ(engine().variables.randomRange, 6u);
  std::set<int32_t> seen;
  // The range is exclusive: with 6 the draws are 0 to 5. The fixed seed makes the 300 draws
  // repeatable, so the check for all six values cannot fail by chance.
  for (int i = 0; i < 300; ++i) seen.insert(systemValue("_SYS_RAND"));
  EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));

  set("_SYS_YEAR=1");
  set("_SYS_RANDMAX=\"x\"");
  // One error comes from assigning the year, the other from giving the random range a text. The
  // range stays 6, and neither name ends up as an ordinary variable.
  EXPECT_EQ(traces.count(TraceLevel::Error, "ｼｽﾃﾑ変数への代入は出来ません"), 2);
  EXPECT_EQ(engine().variables.randomRange, 6u);
  EXPECT_TRUE(engine().variables.numbers.empty());
  EXPECT_TRUE(engine().variables.strings.empty());
  // The range can be set but not read back: asking for it gives 0 although 6 is in force.
  EXPECT_EQ(systemValue("_SYS_RANDMAX"), 0);

  set("_SYS_RANDMAX=0");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(systemValue("_SYS_RAND"), 0) << "a random range of 0 gives 0";
}

TEST_F(Expressions, UnknownVariablesCountAsZeroAndAreTracedPerReference) {
  TraceCapture traces;
  set("A=1+Q+Q");
  EXPECT_EQ(number("A"), 1);
  EXPECT_EQ(traces.count(TraceLevel::Warning, "定義されていない変数(Q)を参照しました"), 2);
}

TEST_F(Expressions, AnUnclosedParenthesisStopsTheScript) {
  TraceCapture traces;
  // Starts from the code that SET runs under, so Stopped can only have been set during the call.
  setCommandCode(code::Set);
  set("A=(1+2");
  // The assignment is still carried out: the failed expression yields INT32_MAX and A receives it.
  EXPECT_EQ(number("A"), INT32_MAX);
  EXPECT_EQ(getCommandCode(), code::Stopped) << "SET must not cover the stop with its own next code";
  EXPECT_EQ(traces.count(TraceLevel::Error, "書式が異常です(閉じ括弧が認識できない)"), 1);
  // The command code belongs to the shared engine, so the stop is lifted before the test ends.
  setCommandCode(code::Next);
}

TEST_F(Expressions, MalformedAssignmentsChangeNothing) {
  TraceCapture traces;
  set("A = 1");
  EXPECT_FALSE(hasNumber("A")) << "the target must be written directly before the equals sign";
  set("A");
  EXPECT_EQ(traces.count(TraceLevel::Warning, "式の左辺が認識できません"), 1);
  char noName[] = "SETX";
  tagSet(engine(), noName);
  char noErase[] = "ERASEX";
  tagErase(engine(), noErase);
  // With no space after the command word no name is found. SETX and ERASEX give one warning each.
  EXPECT_EQ(traces.count(TraceLevel::Warning, "変数名が認識できません"), 2);
  EXPECT_TRUE(engine().variables.numbers.empty());
}

TEST_F(Expressions, ConstMarksTheNameAndSetTellsTheVariableView) {
  // Collects the names the engine reports as changed. CONST stores K without a report, so V is the
  // only name told.
  struct VariableView : NullEngineObserver {
    void variableChanged(const char* name) override { told.push_back(name); }
    std::vector<std::string> told;
  } view;
  // Declared after view and therefore destroyed before it, so view still exists while the
  // installation is undone.
  ScopedInstall installed(engine().observer, view);
  char constTag[] = "CONST K=3";
  tagConst(engine(), constTag);
  set("V=4");
  EXPECT_EQ(number("K"), 3);
  EXPECT_EQ(engine().variables.constants, (std::set<std::string>{"K"}));
  EXPECT_EQ(view.told, (std::vector<std::string>{"V"}));
}

TEST_F(Expressions, ReadValueDecidesByTheFirstCharacter) {
  TraceCapture traces;
  setNumericVariable("V", 4);
  setStringVariable("S", "a");
  char out[256];
  // A quotation mark yields text in out and 0 as the result. "#" or a digit yields a number that
  // ends at the space, so the next attribute is not read. A name starts an expression, numeric or
  // text. out may be null when only the number is wanted.
  EXPECT_EQ(readValue("\"abc def\" X=1", out), 0);
  EXPECT_STREQ(out, "abc def");
  EXPECT_EQ(readValue("#FF8000 Y=2", out), 0xFF8000);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(readValue("12 GX=3", nullptr), 12);
  EXPECT_EQ(readValue(" 5", nullptr), 5);
  EXPECT_EQ(readValue("V+1", nullptr), 5);
  EXPECT_EQ(readValue("S+\"b\"", out), 0);
  EXPECT_STREQ(out, "ab");
  engine().config.screenWidth = 640;
  EXPECT_EQ(readValue("_SYS_SCREEN+100", nullptr), 640) << "what follows a system value is not read";
  // Old text is put in first to show that an unknown name empties out instead of leaving it
  // untouched.
  std::strcpy(out, "stale");
  EXPECT_EQ(readValue("NOSUCH", out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(traces.count(TraceLevel::Warning, "定義されていない変数(NOSUCH)を参照しました"), 1);
}

TEST_F(Expressions, StringValuesReachAttributesAsAtMost255BytesWithoutSplittingACharacter) {
  // The value is 254 + 2 + 2 = 258 bytes. Byte 255 would be the first half of あ, so the copy ends
  // at 254. A buffer of 256 holds the longest value and its closing zero.
  setStringVariable("LONG", (std::string(254, 'x') + sjis("あい")).c_str());
  char out[256];
  readValue("LONG", out);
  EXPECT_EQ(std::strlen(out), 254u) << "the two-byte character that would cross 255 bytes is left out";
}

TEST_F(Expressions, ShowValueTypesTheValueAsText) {
  setStringVariable("S", sjis("文字").c_str());
  setStringVariable("E", "");
  setNumericVariable("N", -12);
  const std::pair<const char*, const char*> cases[] = {{"? S", "文字"}, {"? E", "0"}, {"? N*2", "-24"}};
  for (const auto& [tag, shown] : cases) {
    // The handler writes the text to show over the tag in the same buffer, so the tag has to be
    // copied in again for each case. An empty string is shown as 0.
    std::strcpy(engine().state.commandBuffer.data(), tag);
    tagShowValue(engine(), engine().state.commandBuffer.data());
    EXPECT_EQ(utf8(engine().state.commandBuffer.data()), shown) << tag;
    EXPECT_EQ(getCommandCode(), code::TypeText);
  }
  setCommandCode(code::Next);
}

TEST_F(Expressions, ModuleOperationsReplaceOneStore) {
  setNumericVariable("N", 7);
  setStringVariable("N", "seven");
  setNumericVariable("N", 8);
  char out[256];
  EXPECT_EQ(getVariable("N", out), 0);
  // Setting the number 8 leaves the string of the same name alone, so getVariable still gives
  // "seven" and the 8 is seen only in the number store.
  EXPECT_STREQ(out, "seven");
  EXPECT_EQ(number("N"), 8);
  EXPECT_EQ(getVariable("MISSING", out), 0);
  EXPECT_STREQ(out, "");
  // A null buffer is accepted even though the variable holds text.
  EXPECT_EQ(getVariable("N", nullptr), 0);
}

TEST(Random, FollowsTheReferenceSequence) {
  // The published first outputs of the reference generator seeded with 4357.
  engine().random.seed(4357);
  const uint32_t expected[] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};
  for (uint32_t e : expected) EXPECT_EQ(engine().random.next(), e);
  engine().random.seed(0);
  std::set<uint32_t> values;
  for (int i = 0; i < 10; ++i) values.insert(engine().random.next());
  EXPECT_GT(values.size(), 1u) << "a zero seed must not leave the generator stuck";
}

TEST_F(Expressions, SystemValuesReadTheClockTheDateAndTheSoundManager) {
  // With the real clock the two readings compared below could fall in different milliseconds.
  platform::setVirtualClock(true);
  EXPECT_EQ(static_cast<uint32_t>(systemValue("_SYS_SYSTIME")), platform::nowMs());
  platform::setVirtualClock(false);
  int32_t year = systemValue("_SYS_YEAR");
  EXPECT_GE(year, 2024);
  int32_t month = systemValue("_SYS_MONTH"), weekday = systemValue("_SYS_WEEKDAY");
  EXPECT_TRUE(month >= 1 && month <= 12);
  EXPECT_TRUE(weekday >= 0 && weekday <= 6);
  EXPECT_EQ(systemValue("_SYS_BGMTIME"), 0) << "no sound manager yet";
  struct Sound : NullSoundControl {
    int32_t bgmTime() override { return 6250; }
    int32_t cdTrackMax() override { return 12; }
  } sound;
  {
    // The inner block limits the installation: it is undone at the closing brace, while sound
    // still exists.
    ScopedInstall installed(engine().soundControl, sound);
    EXPECT_EQ(systemValue("_SYS_BGMTIME"), 6250);
    EXPECT_EQ(systemValue("_SYS_CDTRACKMAX"), 12);
  }
  EXPECT_EQ(systemValue("_SYS_NOSUCH"), 0);
}

}  // namespace
