// The dispatcher, typing, the loop's presentation and pause rules, module tags and the mode switch.
#include <gtest/gtest.h>

#include "engine/script/engine_state.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "platform/clock.h"
#include "tests/support/script_harness.h"
#include "engine/engine.h"

namespace {

// Counts calls to present and ignores the rectangle. Installed as engine().sceneControl through
// ScopedInstall, it lets a test tell how often the loop presented.
struct PresentCounter : NullSceneControl {
  void present(int32_t, int32_t, int32_t, int32_t) override { ++count; }
  int count = 0;
};

// Marks the screen dirty before asking for the next piece, so when a test sees no presentation,
// the cause is the loop's step rule and not a screen without changes.
int32_t continuingHandler(Engine&, char*) {
  markDirty(nullptr);
  setCommandCode(code::Next);
  return 0;
}

// Module handlers take just the argument text, so this adapter supplies the engine. Passing
// nullptr is fine because continuingHandler uses neither of its parameters.
int32_t continuingModuleHandler(char*) { return continuingHandler(engine(), nullptr); }

TEST(Interpreter, TheTagTableHoldsTheBuiltInNamesInOrder) {
  buildTagTable();
  // An exact count: adding or removing a built-in name means changing this number and the same one
  // in the tag row test.
  EXPECT_EQ(engine().tags.names.size(), 48u);
  EXPECT_EQ(engine().tags.names.at("MES"), code::MsgOpen);
  EXPECT_EQ(engine().tags.names.at("/IF"), code::EndIf);
  EXPECT_EQ(engine().tags.names.at("?"), code::Show);
  EXPECT_EQ(engine().tags.names.at("!--"), code::Comment);
  EXPECT_FALSE(registerModuleTag("SET", 0, continuingModuleHandler)) << "a built-in name keeps its code";
  // A name that merely begins with a built-in one is accepted. Number 3 is stored as code 4503, so
  // module numbers are offset by 4500.
  EXPECT_TRUE(registerModuleTag("SETCHAR", 3, continuingModuleHandler));
  EXPECT_EQ(engine().tags.names.at("SETCHAR"), 4503);
}

TEST(Interpreter, ContinuingTagsRunWithoutPresentationUntilOneEndsTheStep) {
  GameFixture game;
  GameFixture::simple(game, "<SET A=1><SET B=2><SET C=3><BR><TEST>");
  // SET and BR get the same handler, so any difference in how they step comes from their tag rows
  // and not from what the handler does.
  ScriptHarness script(game, [] {
    setTagHandler(code::Set, continuingHandler);
    setTagHandler(code::Br, continuingHandler);
  });
  PresentCounter presents;
  ScopedInstall installed(engine().sceneControl, presents);
  script.start("START.TXT");
  // The three SET tags continue at once; BR ends the step, so the first presentation follows it.
  int turns = 0;
  // The limit of 100 turns makes a loop that never presents fail the count below instead of
  // hanging the test.
  while (presents.count == 0 && turns < 100) {
    gameThreadTurn();
    ++turns;
  }
  EXPECT_EQ(presents.count, 1);
  // The buffer still holds BR, so the presentation came before the TEST tag was read.
  EXPECT_EQ(std::string(engine().state.commandBuffer.data()), "BR");
}

TEST(Interpreter, TestParksTheThreadAndClearingThePauseGoesOn) {
  GameFixture game;
  GameFixture::simple(game, "<BR>one<TEST>two");
  ScriptHarness script(game);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(script.typedRuns, (std::vector<std::string>{"one"}));
  EXPECT_EQ(getPauseRequest(), 2) << "the game thread answered the pause";
  EXPECT_TRUE(script.traced(TraceLevel::Error, "停止します"));
  // Going on takes both calls: the pause is cleared, and the code is set to Next so that the loop
  // reads on after the TEST tag. The second park then comes from the end of the scenario.
  setPauseRequest(0);
  setCommandCode(code::Next);
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(script.typedRuns, (std::vector<std::string>{"one", "two"}));
}

TEST(Interpreter, TypingShowsOneCharacterPerDelayAndWholeRunsWhenSkipping) {
  GameFixture game;
  GameFixture::simple(game, "<BR>あいう<TEST>");
  ScriptHarness script(game);
  // Each kana is two bytes in Shift_JIS, hence the length of 2. Returning false reports that the
  // page still has room; FullWindow further down shows the other answer.
  struct Window : NullTextWindow {
    uint32_t charDelay() override { return 40; }
    bool typeCharacter(const char*, int length, const char*) override {
      EXPECT_EQ(length, 2);
      ++typed;
      return false;
    }
    int typed = 0;
  } window;
  ScopedInstall installed(engine().textWindow, window);
  script.start("START.TXT");
  while (getCommandCode() != code::TypeText) gameThreadTurn();
  gameThreadTurn();
  EXPECT_EQ(window.typed, 0) << "the delay starts when typing is first used";
  platform::advanceMs(40);
  gameThreadTurn();
  EXPECT_EQ(window.typed, 1);
  gameThreadTurn();
  EXPECT_EQ(window.typed, 1) << "no time has passed";
  platform::advanceMs(40);
  gameThreadTurn();
  EXPECT_EQ(window.typed, 2);
  // Two of the three characters are typed by now, so the rest of this run is the single う. The
  // next test skips over a longer rest.
  engine().state.textSkipFlag = 1;
  platform::advanceMs(40);
  gameThreadTurn();
  EXPECT_EQ(window.typed, 3) << "the rest of the run in one step";
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(script.typedRuns, (std::vector<std::string>{"あいう"}));
}

TEST(Interpreter, AnAdvanceInputSetsTheTextSkipFlag) {
  GameFixture game;
  GameFixture::simple(game, "<BR>abcdef<TEST>");
  ScriptHarness script(game);
  struct Window : NullTextWindow {
    uint32_t charDelay() override { return 1000; }
    bool typeCharacter(const char*, int, const char*) override {
      ++typed;
      return false;
    }
    int typed = 0;
  } window;
  ScopedInstall installed(engine().textWindow, window);
  script.start("START.TXT");
  while (getCommandCode() != code::TypeText) gameThreadTurn();
  // Two delays give one character: the first turn starts the delay and the second, 1000 ms later,
  // types "a".
  platform::advanceMs(1000);
  gameThreadTurn();
  platform::advanceMs(1000);
  gameThreadTurn();
  EXPECT_EQ(window.typed, 1);
  // The clock isn't moved after this input, so the jump from 1 to 6 characters comes from the skip
  // flag alone and not from elapsed delays.
  engine().input.change([](InputFlags& f, void*) { f.space = 1; }, nullptr);
  gameThreadTurn();
  EXPECT_EQ(window.typed, 6);
  EXPECT_EQ(engine().state.textSkipFlag.load(), 1);
}

TEST(Interpreter, APageOverflowIsTracedAndTypingGoesOn) {
  GameFixture game;
  GameFixture::simple(game, "<BR>xy<TEST>");
  ScriptHarness script(game);
  // Answers true for each character, which the typing code takes as a page overflow. The run must
  // still be typed to its end.
  struct FullWindow : NullTextWindow {
    bool typeCharacter(const char*, int, const char*) override { return true; }
  } window;
  ScopedInstall installed(engine().textWindow, window);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  // The overflow is the first error traced, ahead of those for the stop, and it carries the text
  // of the run.
  EXPECT_EQ(script.tracesAt(TraceLevel::Error).front(), "メッセージがオーバーしました。:xy");
  EXPECT_EQ(script.typedRuns, (std::vector<std::string>{"xy"}));
}

TEST(Interpreter, AModuleTagThatReturnsZeroCausesNoPresentation) {
  GameFixture game;
  GameFixture::simple(game, "<MYTAG><TEST>");
  ScriptHarness script(game, [] {
    // The handler dirties the screen and then returns 0. A presentation caused by this tag would
    // raise the count to 2, because the stop at TEST presents once by itself.
    registerModuleTag("MYTAG", 0, [](char*) -> int32_t {
      markDirty(nullptr);
      setCommandCode(code::Next);
      return 0;
    });
  });
  PresentCounter presents;
  ScopedInstall installed(engine().sceneControl, presents);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(presents.count, 1) << "only the stop presents";
}

TEST(Interpreter, TheHistoryViewReturnsWithTheCodeTheScriptWaitedIn) {
  GameFixture game;
  GameFixture::simple(game, "x");
  ScriptHarness script(game);
  setState(code::P, mode::Script);
  // Entering the history view changes the mode but leaves the command code at P, so the script
  // resumes its wait when the mode goes back.
  setMode(mode::History);
  EXPECT_EQ(getMode(), mode::History);
  EXPECT_EQ(getCommandCode(), code::P);
  setMode(mode::Script);
  EXPECT_EQ(getMode(), mode::Script);
  EXPECT_EQ(getCommandCode(), code::P);
  // Leaving during SYSTEM continues with the next piece.
  setState(code::System, mode::Script);
  setMode(mode::History);
  setMode(mode::Script);
  EXPECT_EQ(getCommandCode(), code::Next);
}

TEST(Interpreter, AModeWithoutAHandlerIsNeverRun) {
  GameFixture game;
  GameFixture::simple(game, "x");
  ScriptHarness script(game);
  // No handler belongs to mode 25. The turn must fall back to Script mode instead of calling an
  // empty slot or ending the loop.
  setState(code::Next, 25);
  EXPECT_NE(gameThreadTurn(), TurnResult::Ended);
  EXPECT_EQ(getMode(), mode::Script);
}

TEST(Interpreter, EndModeEndsTheLoop) {
  GameFixture game;
  GameFixture::simple(game, "x");
  ScriptHarness script(game);
  script.start("START.TXT");
  gameThreadTurn();
  // Ending takes two turns: the first turns EndRequested into End and still answers Continue, the
  // second answers Ended. By then the scenario text has been let go.
  setMode(mode::EndRequested);
  EXPECT_EQ(gameThreadTurn(), TurnResult::Continue);
  EXPECT_EQ(getMode(), mode::End);
  EXPECT_EQ(gameThreadTurn(), TurnResult::Ended);
  EXPECT_EQ(engine().state.scenarioText, nullptr);
}

}  // namespace
