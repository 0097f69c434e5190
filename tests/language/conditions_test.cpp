// IF, ELSE and ENDIF: the operators, text comparison, the unknown-variable rule and the skipping
// of blocks by the reader.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/script/conditions.h"
#include "engine/script/registration.h"
#include "tests/language/language_test_support.h"
#include "engine/engine.h"

namespace {

using Conditions = LanguageTest;

// Runs tagIf directly on one tag, without the reader, and returns the condition state it leaves.
// The tag is turned into Shift-JIS first and copied into the command buffer, where strcpy checks
// no length, so it must fit. stateBefore lets a test see whether the handler wrote the state or
// left it alone.
int32_t runIf(const std::string& tag, int32_t stateBefore = 0) {
  engine().state.conditionState = stateBefore;
  std::string bytes = sjis(tag);
  std::strcpy(engine().state.commandBuffer.data(), bytes.c_str());
  tagIf(engine(), engine().state.commandBuffer.data());
  return engine().state.conditionState;
}

// A tag with the state expected after it: 1 when the condition holds, 2 when it does not.
struct IfCase {
  const char* tag;
  int32_t state;
};

TEST_F(Conditions, OperatorsCompareSigned32BitNumbers) {
  setNumericVariable("A", 10);
  setNumericVariable("NEG", -1);
  // "]" stands for greater-than: with A at 10, A]9 holds and A]10 does not, while A]=10 does. The
  // last two rows show that either side may be a sum.
  const IfCase cases[] = {
      {"IF A==10", 1}, {"IF A==11", 2}, {"IF A!=10", 2}, {"IF A!=9", 1},  {"IF A]=10", 1},
      {"IF A]10", 2},  {"IF A]9", 1},   {"IF A<10", 2},  {"IF A<=10", 1}, {"IF A<11", 1},
      {"IF NEG<0", 1}, {"IF NEG==-1", 1}, {"IF A==5+5", 1}, {"IF A+1==11", 1},
  };
  for (const IfCase& c : cases) EXPECT_EQ(runIf(c.tag), c.state) << c.tag;
}

TEST_F(Conditions, ASingleEqualsSignSkipsTwoCharacters) {
  // Kept from the engine's scenarios: "=" is read like "==", so the character after it is lost.
  setNumericVariable("A", 1);
  // "=1" is taken whole as the operator, so no number is left on the right to equal A.
  EXPECT_EQ(runIf("IF A=1"), 2);
  // Here "=0" goes as the operator and the remaining 1 equals A.
  EXPECT_EQ(runIf("IF A=01"), 1);
}

TEST_F(Conditions, ALeftSideThatIsNoVariableAndZeroIsAlwaysFalse) {
  TraceCapture traces;
  EXPECT_EQ(runIf("IF 0==0"), 2);
  // A constant other than zero compares normally; only the zero above is refused.
  EXPECT_EQ(runIf("IF 1==1"), 1);
  EXPECT_EQ(runIf("IF Q==0"), 2);
  // Were Q simply read as 0, 0!=5 would hold; the result is still false.
  EXPECT_EQ(runIf("IF Q!=5"), 2);
  EXPECT_GE(traces.count(TraceLevel::Warning, "定義されていない変数(Q)を参照しました"), 2);
  setNumericVariable("Z", 0);
  EXPECT_EQ(runIf("IF Z==0"), 1) << "a variable holding 0 compares normally";
  EXPECT_EQ(runIf("IF Z ==0"), 1) << "spaces before the operator leave it a variable";
}

TEST_F(Conditions, AnExpressionOnTheLeftIsNoVariableSoItsZeroIsFalse) {
  setNumericVariable("A", 3);
  // In the first row of cases the left side comes to 0, so even A-3<1 and A-3!=7 fail although 0
  // satisfies both. In the second row it comes to 1, 3 and -1, and the comparison is made as
  // usual.
  const IfCase cases[] = {
      {"IF A-3==0", 2}, {"IF A-3<1", 2}, {"IF A-3!=7", 2}, {"IF A*0]=0", 2},
      {"IF A-2==1", 1}, {"IF A+0==3", 1}, {"IF A-4<0", 1},
  };
  for (const IfCase& c : cases) EXPECT_EQ(runIf(c.tag), c.state) << c.tag;
}

TEST_F(Conditions, QuotedRightSidesCompareText) {
  setStringVariable("S", "abc");
  // The variable must hold Shift-JIS bytes, since runIf converts the tag the same way and the two
  // texts are compared in that form.
  setStringVariable("J", sjis("日本").c_str());
  setNumericVariable("N", 5);
  EXPECT_EQ(runIf("IF S==\"abc\""), 1);
  EXPECT_EQ(runIf("IF S!=\"abc\""), 2);
  EXPECT_EQ(runIf("IF S==\"abd\""), 2);
  EXPECT_EQ(runIf("IF J==\"日本\""), 1);
  EXPECT_EQ(runIf("IF N==\"5\""), 1) << "a numeric variable is compared by its decimal text";
  // Run once from state 1 and once from 2, so that a handler writing either result would fail one
  // of the two.
  EXPECT_EQ(runIf("IF S]\"abc\"", 1), 1) << "other operators leave the state as it was";
  EXPECT_EQ(runIf("IF S]\"abc\"", 2), 2);
}

TEST_F(Conditions, MissingPartsAreTracedAndChangeNothing) {
  TraceCapture traces;
  // Without a space after IF no left side is found. The starting state 3 is neither true nor
  // false, so any result written would show.
  EXPECT_EQ(runIf("IFA==1", 3), 3);
  EXPECT_EQ(traces.count(TraceLevel::Warning, "条件式(左辺)が認識できません"), 1);
  // Here the left side is read but no operator follows it.
  EXPECT_EQ(runIf("IF A", 1), 1);
  EXPECT_EQ(traces.count(TraceLevel::Warning, "条件式(条件)が認識できません"), 1);
  EXPECT_EQ(getCommandCode(), code::Next);
}

TEST_F(Conditions, TheTracesShowTheConditionAndItsResult) {
  TraceCapture traces;
  setNumericVariable("A", 3);
  runIf("IF A]=2");
  EXPECT_EQ(traces.count(TraceLevel::Info, "条件式A]=2"), 1);
  EXPECT_EQ(traces.count(TraceLevel::Info, "真"), 1);
  setStringVariable("S", "x");
  runIf("IF S==\"y\"");
  // The quotes around the right side do not appear in the trace.
  EXPECT_EQ(traces.count(TraceLevel::Info, "条件式S==y"), 1);
  EXPECT_EQ(traces.count(TraceLevel::Info, "偽"), 1);
}

TEST_F(Conditions, SkippedBlocksDropTextAndTagsButElseWithoutIfRuns) {
  GameFixture game;
  game.ini("START.TXT").extensionSettings().scenario("START.TXT",
      "<SET A=2>\n"
      "<IF A==1>skipped<SET X=1><NOSUCH><ELSE><SET Y=1><ENDIF>\n"
      "<ELSE><SET Z=1><TEST>\n");
  ScriptHarness script(game, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_FALSE(hasNumber("X"));
  EXPECT_EQ(number("Y"), 1);
  EXPECT_EQ(number("Z"), 1) << "an ELSE met with no block open runs its part";
  EXPECT_EQ(engine().state.conditionState, 3);
  EXPECT_TRUE(script.typedRuns.empty());
  // An unknown tag is reported even in a part that is skipped: NOSUCH stands in the branch dropped
  // because A is 2, not 1.
  EXPECT_TRUE(script.traced(TraceLevel::Warning, "ｻﾎﾟｰﾄされていない命令[NOSUCH]が使用されました"));
}

TEST_F(Conditions, ASecondElseWithoutIfEndsTheElsePart) {
  GameFixture game;
  // The first ELSE finds no open block and sets state 3; the second finds that 3 and returns it to
  // 0 instead of starting to skip, so B is set as well.
  game.ini("START.TXT").extensionSettings().scenario("START.TXT", "<ELSE><SET A=1><ELSE><SET B=1><TEST>");
  ScriptHarness script(game, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  EXPECT_EQ(number("B"), 1);
  EXPECT_EQ(engine().state.conditionState, 0);
}

}  // namespace
