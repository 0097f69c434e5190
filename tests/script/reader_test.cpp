// The reader cuts scenarios into text runs and tags, keeps labels and finds attribute keys.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/script/engine_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/tag_table.h"
#include "tests/support/script_harness.h"
#include "engine/engine.h"

namespace {

// These are the Error traces left when a scenario runs out, first the end of the file and then the
// stop. The tests compare the exact text.
const char* kEndOfFile = "ﾌｧｲﾙ終端です";
const char* kStopped = "停止します";

TEST(Reader, TypesEachLineAsItsOwnRunAndStopsAtTheEnd) {
  GameFixture game;
  // Line breaks cut the text into runs but are not typed themselves, and the comment leaves no run
  // either. The unknown tag costs one warning and the script reads on, so "last" is still typed.
  GameFixture::simple(game, "\n\n<!-- a comment -->\nこんにちは、世界。\nSecond line\n<NOSUCH X=1>\nlast");
  ScriptHarness script(game);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(script.typedRuns, (std::vector<std::string>{"こんにちは、世界。", "Second line", "last"}));
  EXPECT_EQ(script.tracesAt(TraceLevel::Warning), (std::vector<std::string>{"ｻﾎﾟｰﾄされていない命令[NOSUCH]が使用されました"}));
  std::vector<std::string> errors = script.tracesAt(TraceLevel::Error);
  EXPECT_EQ(errors, (std::vector<std::string>{kEndOfFile, kStopped}));
  EXPECT_EQ(getCommandCode(), code::Stopped);
}

TEST(Reader, TagNamesAreFoundInAnyCaseAndWithATrailingSpace) {
  GameFixture game;
  // The warning names the tag in upper case and without its trailing space, so "nosuch " is
  // reported as NOSUCH.
  GameFixture::simple(game, "<br>a<Br >b<nosuch >");
  ScriptHarness script(game);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(script.typedRuns, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(script.tracesAt(TraceLevel::Warning), (std::vector<std::string>{"ｻﾎﾟｰﾄされていない命令[NOSUCH]が使用されました"}));
}

// The ending " -->" takes precedence over a bare ">". In the first case the ">" between a and b
// therefore leaves the comment open, because a " -->" follows it.
TEST(Reader, CommentsEndAtTheFirstSpaceDashDashGreaterThan) {
  struct Case {
    const char* scenario;
    std::vector<std::string> runs;
  } cases[] = {
      {"<!-- a > b -->after", {"after"}},
      // Without the space the comment runs on to the next " -->".
      {"<!-- x-->lost<!-- y -->kept", {"kept"}},
      // With no " -->" at all it ends at its own ">", and so does every later one.
      {"<!-- x-->kept", {"kept"}},
      {"<!-- x>a<!-- y>b<!-- z>c", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    GameFixture game;
    GameFixture::simple(game, c.scenario);
    ScriptHarness script(game);
    script.start("START.TXT");
    ASSERT_TRUE(script.runUntilParked());
    EXPECT_EQ(script.typedRuns, c.runs) << c.scenario;
  }
}

TEST(Reader, SkippingDropsTextAndTagsButReportsUnknownOnes) {
  GameFixture game;
  GameFixture::simple(game, "<BR>dropped<BR><NOSUCH>dropped too<ENDIF>typed");
  ScriptHarness script(game);
  script.start("START.TXT");
  // Skipping is switched on by hand, after the start and before the first turn of the loop, so it
  // covers the scenario from its first tag. ENDIF ends it, which is why "typed" is the one run.
  engine().state.conditionState = 2;
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(script.typedRuns, (std::vector<std::string>{"typed"}));
  EXPECT_EQ(script.tracesAt(TraceLevel::Warning).size(), 1u);
}

// The result points just past the key, and the first match wins wherever it stands. "X=" is
// therefore found inside "GX=" and gives "5 TEXT", not the 9 of the separate X attribute at the
// end. A caller cannot rely on a key matching a whole attribute name.
TEST(Reader, FindKeyIsAPlainSearchThatSkipsSecondBytes) {
  std::string tail = sjis("ソ");  // its second byte is 0x5C
  std::string tag = "MOUSE GX=5 TEXT=\"" + tail + "=\" X=9";
  struct Case {
    const char* key;
    const char* expect;  // null: not found
  } cases[] = {{"X=", "5 TEXT"}, {"GX=", "5 TEXT"}, {"CLICK", nullptr}, {"MOUSE", " GX"}};
  for (const Case& c : cases) {
    const char* found = findKey(tag.c_str(), c.key);
    if (!c.expect) {
      EXPECT_EQ(found, nullptr) << c.key;
    } else {
      ASSERT_NE(found, nullptr) << c.key;
      // The found text runs on to the end of the tag, so just its first characters are compared.
      EXPECT_EQ(std::string(found, std::strlen(c.expect)), c.expect) << c.key;
    }
  }
  // A key that would start on the second byte of a two-byte character is not found there.
  std::string tricky = "A B=" + sjis("ソ");
  // The backslash is 0x5C, which occurs in this string solely as the second byte of the two-byte
  // character. A search going byte by byte would report it.
  EXPECT_EQ(findKey(tricky.c_str(), "\\"), nullptr);
}

TEST(Reader, LabelsKeepTheirFirstPositionAndStartLabelsWork) {
  GameFixture game;
  GameFixture::simple(game, "<BR>before<A NAME=\"L1\">first<A NAME=\"L1\">second<A NAME=\"L2\">third");
  ScriptHarness script(game);
  // The part after # names the label to start from, so "before" is passed over without being
  // typed.
  script.start("START.TXT#L1");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(script.typedRuns, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ﾗﾍﾞﾙ認識/L1"));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ﾗﾍﾞﾙ認識/L2"));
  // Three tags name a label but two entries remain, since the repeated L1 adds none.
  EXPECT_EQ(engine().state.labelIndex.size(), 2u);
}

// A start label that is not in the file does not fall back to the beginning: nothing is typed, and
// the run ends with the end-of-file trace.
TEST(Reader, AnUnknownStartLabelEndsTheFile) {
  GameFixture game;
  GameFixture::simple(game, "<BR>text<A NAME=\"L1\">more");
  ScriptHarness script(game);
  script.start("START.TXT#NOPE");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_TRUE(script.typedRuns.empty());
  EXPECT_TRUE(script.traced(TraceLevel::Error, kEndOfFile));
}

// The handler below is a plain function and cannot capture anything, so it hands its results to
// the test through this vector. The test must clear it before a run.
std::vector<uint32_t> linesSeen;
int32_t recordLine(Engine&, char*) {
  linesSeen.push_back(currentScenarioLine());
  // The handler has to set the code that lets the script go on to the next piece.
  setCommandCode(code::Next);
  return 0;
}

// Messages name the line of the tag or text they come from: CR LF and LF both end a line, and a
// tag after text on the same line is on that line.
TEST(Reader, TheLineOfThePieceBeingExecutedIsKnown) {
  GameFixture game;
  GameFixture::simple(game, "first\n\n<FLASH>\nrun<FLASH>\n<!-- two\nlines -->\n<FLASH>");
  ScriptHarness script(game);
  setTagHandler(code::Flash, recordLine);
  linesSeen.clear();
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(linesSeen, (std::vector<uint32_t>{3, 4, 7}));
  // With no scenario text in place there is no line to name, and the answer is 0.
  setScenarioText(nullptr);
  EXPECT_EQ(currentScenarioLine(), 0u);
}

TEST(Reader, ATextPutInPlaceEndsAtItsOwnFirstNul) {
  GameFixture game;
  GameFixture::simple(game, "a first text, longer than the next one");
  ScriptHarness script(game);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  // As a loaded game does: another text replaces the one that was measured.
  auto block = std::make_unique<ResourceBlock>();
  block->bytes = {'a', 'b', 0, 'c', 'd'};  // an embedded NUL, and no NUL at the end
  block->size = block->bytes.size();
  setScenarioText(std::move(block));
  // The first run left the read position in the old text, so it must go back to 0 for the new one.
  engine().state.readPos = 0;
  script.typedRuns.clear();
  script.traces.clear();
  // The first run has ended and the game is parked. Clearing the pause and setting both the code
  // and the mode brings the script back to reading.
  setPauseRequest(0);
  setState(code::Next, mode::Script);
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(script.typedRuns, std::vector<std::string>{"ab"});
  EXPECT_TRUE(script.traced(TraceLevel::Error, kEndOfFile));
  EXPECT_EQ(engine().state.scenarioText->bytes.back(), 0) << "a NUL ends every block";
}

TEST(Reader, OverlongRunsAndTagsNeverOverrunTheCommandBuffer) {
  // At no more than 1023 bytes a piece, 3000 characters need at least three runs. Joined again
  // they must equal the original, so no byte may be lost or doubled at a cut, and nothing of the
  // long tag may appear as text.
  std::string longRun(3000, 'x');
  std::string longTag = "<BR " + std::string(2000, 'Y') + ">";
  GameFixture game;
  GameFixture::simple(game, "<BR>" + longRun + longTag + "after<BR");
  ScriptHarness script(game);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  std::string joined;
  // The last run is left out because it is "after", checked below. Writing i + 1 < size() avoids
  // the wrap that size() - 1 would give on an empty list.
  for (size_t i = 0; i + 1 < script.typedRuns.size(); ++i) {
    EXPECT_LE(script.typedRuns[i].size(), 1023u);
    joined += script.typedRuns[i];
  }
  EXPECT_EQ(joined, longRun);
  EXPECT_EQ(script.typedRuns.back(), "after");
  EXPECT_TRUE(script.traced(TraceLevel::Error, kEndOfFile));
}

TEST(Reader, AMissingScenarioReportsBothNamesAndStops) {
  GameFixture game;
  GameFixture::simple(game, "x");
  ScriptHarness script(game);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  setPauseRequest(0);
  // The reference is replaced after START.TXT has run, because the message must name both the file
  // that asked and the file that is missing.
  setScenarioRef("NOFILE.TXT");
  setCommandCode(code::Open);
  ASSERT_TRUE(script.runUntilParked());
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].first, errorCode::MissingResource);
  EXPECT_EQ(script.errors[0].second, "ﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[NOFILE.TXT]が見つかりません");
  EXPECT_EQ(getCommandCode(), code::Stopped);
}

TEST(Reader, ScenarioReferencesLongerThan31BytesAreRefused) {
  EXPECT_TRUE(setScenarioRef(std::string(31, 'A')));
  EXPECT_FALSE(setScenarioRef(std::string(32, 'A')));
  // The refused reference leaves the earlier one of 31 characters in place.
  EXPECT_EQ(std::string(engine().state.scenarioRef.data()), std::string(31, 'A'));
}

}  // namespace
