// WAIT in its three kinds, the was-read rule, MOUSE, the pointer glide and the auto-click thread.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/script/registration.h"
#include "engine/script/system_value.h"
#include "engine/script/waits.h"
#include "platform/clock.h"
#include "engine/engine.h"
#include "tests/language/language_test_support.h"
#include "engine/engine.h"

namespace {

using Waits = LanguageTest;

// Writes the settings and a single scenario whose text is the tag string under test. Each test
// declares it ahead of its harness, because the harness is built from these files.
struct Game {
  GameFixture files;
  explicit Game(const std::string& start) { files.ini("START.TXT").extensionSettings().scenario("START.TXT", start); }
};

// The script reads the engine time into T0 and T1 on either side of the wait, so the measurement
// comes from the script itself. The 10 ms above 500 leave room for the steps around the wait.
TEST_F(Waits, ATimedWaitTakesItsTimeOnTheEngineClock) {
  Game game("<SET T0=_SYS_SYSTIME><WAIT SPEED=500><SET T1=_SYS_SYSTIME><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  int32_t took = number("T1") - number("T0");
  EXPECT_GE(took, 500);
  EXPECT_LE(took, 510);
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ｳｪｲﾄ500ﾐﾘ秒"));
}

TEST_F(Waits, SkippingRunsTimedWaitsInOneMillisecond) {
  Game game("<SET T0=_SYS_SYSTIME><WAIT SPEED=5000><SET T1=_SYS_SYSTIME><WAIT SPEED=0><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  // Raised after the start but before the first turn, so the flag is already up when the first
  // WAIT is reached. T1 - T0 then stays within 2 instead of 5000.
  engine().state.textSkipFlag.store(1);
  ASSERT_TRUE(script.runUntilParked(1000)) << "a zero wait must end too";
  EXPECT_LE(number("T1") - number("T0"), 2);
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ｳｪｲﾄ1ﾐﾘ秒"));
}

// One click has to be used up by the wait it passes. The script halts at the first WAIT, gets its
// click, sets A and halts again at the plain WAIT, which counts as a click wait too.
TEST_F(Waits, AClickPassesAClickWaitOnceAndIsNotSeenByTheNextWait) {
  Game game("<WAIT CLICK><SET A=1><WAIT><SET B=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(runUntilWaiting(script));
  EXPECT_FALSE(hasNumber("A"));
  EXPECT_TRUE(engine().waits.clickWaitActive());
  giveClick();
  ASSERT_TRUE(runUntilWaiting(script));
  EXPECT_EQ(number("A"), 1);
  // No input arrives during these turns. A click left raised by the first wait would let the
  // script through here and set B.
  for (int i = 0; i < 50; ++i) gameThreadTurn();
  EXPECT_FALSE(hasNumber("B")) << "the second wait needs its own click";
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ｸﾘｯｸ待ち"));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ｸﾘｯｸｳｪｲﾄ通過"));
}

// Runs the same wait three times: unread, read, and unread with the setting on. The order matters,
// because passing the wait in the first run is what makes its position count as read in the
// second.
TEST_F(Waits, CtrlPassesAClickWaitOnlyWhereTheTextWasRead) {
  Game game("<WAIT CLICK><SET A=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  engine().state.textSkipFlag.store(1);
  ASSERT_TRUE(runUntilWaiting(script));
  // The skip flag is up during these turns, so a wait that gave way to it would have set A by now.
  for (int i = 0; i < 20; ++i) gameThreadTurn();
  EXPECT_FALSE(hasNumber("A")) << "never read: skipping stops here";
  giveClick();
  engine().state.textSkipFlag.store(1);
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);

  // The same position again, now in the read-text registry.
  eraseAllVariables();
  script.start("START.TXT");
  engine().state.textSkipFlag.store(1);
  ASSERT_TRUE(script.runUntilParked());
  // A was erased before this run, so the 1 can only come from passing the wait again, this time
  // without a click.
  EXPECT_EQ(number("A"), 1);

  // Unread skipping allowed by the user setting.
  eraseAllVariables();
  // With the registry emptied the position counts as unread again, which leaves msgSkip as the
  // reason this run gets through.
  engine().readTexts.clear();
  engine().waits.msgSkip.store(1);
  script.start("START.TXT");
  engine().state.textSkipFlag.store(1);
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
}

TEST_F(Waits, AMusicWaitEndsWhenTheMusicReachesItsPosition) {
  // The first position is 1 minute, 2 seconds and 50 hundredths: 62.50 s, which bgmTime() reports
  // as 6250 and the trace as 62500 ms. The plain 70 means seconds, so 7000 and 70000 ms.
  Game game("<WAIT BGM=1:02:50><SET A=1><WAIT BGM=70><SET B=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  struct Music : NullSoundControl {
    int32_t bgmTime() override { return position; }
    int32_t position = 0;
  } music;
  ScopedInstall installed(engine().soundControl, music);
  // One hundredth short of the first position, so the comparison is checked right at its edge:
  // 6249 holds the script and 6250 releases it.
  music.position = 6249;
  script.start("START.TXT");
  for (int i = 0; i < 100; ++i) gameThreadTurn();
  EXPECT_FALSE(hasNumber("A"));
  music.position = 6250;
  // Stops as soon as A appears, while the music still stands at 6250. The second wait must then
  // hold B back until the position reaches 7000.
  for (int i = 0; i < 100 && !hasNumber("A"); ++i) gameThreadTurn();
  EXPECT_EQ(number("A"), 1) << "62.5 seconds reached";
  EXPECT_FALSE(hasNumber("B"));
  music.position = 7000;
  bool parked = script.runUntilParked();
  ASSERT_TRUE(parked);
  EXPECT_EQ(number("B"), 1);
  EXPECT_TRUE(script.traced(TraceLevel::Info, "BGMｳｪｲﾄ62500ﾐﾘ秒まで"));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "BGMｳｪｲﾄ70000ﾐﾘ秒まで\n"));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "BGMｳｪｲﾄ通過"));
}

TEST_F(Waits, MouseGlidesThePointerAt1500PixelsPerSecond) {
  Game game("<SET T0=_SYS_SYSTIME><MOUSE GX=300 GY=400><SET T1=_SYS_SYSTIME><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  // Records each warp the glide asks for, so the path can be checked as well as the end point.
  struct Pointer : NullWindowHost {
    void warpPointer(int32_t x, int32_t y) override { moves.emplace_back(x, y); }
    std::vector<std::pair<int32_t, int32_t>> moves;
  } pointer;
  ScopedInstall installed(engine().windowHost, pointer);
  // Starting from the origin makes the distance to (300, 400) exactly 500 pixels, a 3-4-5
  // triangle.
  engine().input.setPointerPosition(0, 0);
  script.start("START.TXT");
  bool parked = script.runUntilParked();
  ASSERT_TRUE(parked);
  int32_t x, y;
  engine().input.pointerPosition(x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 400);
  // 500 pixels at 1500 per second: 333 ms.
  int32_t took = number("T1") - number("T0");
  EXPECT_GE(took, 333);
  EXPECT_LE(took, 340);
  // A single jump to the target would satisfy the position checks, so the number of moves shows
  // that the pointer really glided.
  ASSERT_GT(pointer.moves.size(), 10u);
  // On the line from (0, 0) to (300, 400), 4x equals 3y. Cutting both coordinates to whole pixels
  // shifts the difference by less than 4 either way, hence the tolerance.
  for (auto [mx, my] : pointer.moves) EXPECT_NEAR(mx * 4.0, my * 3.0, 4.0) << "every step lies on the straight line";
  EXPECT_EQ(pointer.moves.back(), std::make_pair(300, 400));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "300,400へﾏｳｽ移動"));
}

TEST_F(Waits, AGlideStopsWhenItsStepSaysSo) {
  platform::setVirtualClock(true);
  engine().input.setPointerPosition(0, 0);
  // Static, so the captureless callback can count in it. It is set to 0 separately because a
  // static keeps its value when the test is repeated in one process.
  static int steps = 0;
  steps = 0;
  // The callback returns 1 twice and 0 on its third call. That 0 ends the glide and comes back as
  // the result, with the pointer still short of x = 1000.
  int32_t result = glidePointer(1000, 0, 1000, [](void*) { return int32_t{++steps < 3 ? 1 : 0}; }, nullptr);
  platform::setVirtualClock(false);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(steps, 3);
  int32_t x, y;
  engine().input.pointerPosition(x, y);
  EXPECT_LT(x, 1000);
}

// Calls the tag handler directly, without a script or dispatcher, so the cleared flags and the
// Next code are the handler's own work.
TEST_F(Waits, MouseResetClearsEverySkip) {
  engine().input.change(
      [](InputFlags& f, void*) {
        f.skipMode = 1;
        f.skipKey = 1;
        f.click = 1;
      },
      nullptr);
  engine().state.textSkipFlag.store(1);
  char tag[] = "MOUSE RESET CLICK=0";
  tagMouse(engine(), tag);
  InputFlags flags = engine().input.flags();
  EXPECT_EQ(flags.skipMode, 0);
  EXPECT_EQ(flags.skipKey, 0);
  EXPECT_EQ(flags.click, 0);
  EXPECT_EQ(engine().state.textSkipFlag.load(), 0);
  EXPECT_EQ(getCommandCode(), code::Next);
}

TEST_F(Waits, AnAutoClickClicksAfterItsDelay) {
  TraceCapture traces;
  platform::setSpeedFactor(1000);  // 2000 engine ms are 2 ms of wall time
  engine().autoClicks.start(2000);
  for (int i = 0; i < 500 && !engine().input.flags().click; ++i) engine().input.waitForInput(1000);
  // The click flag stays raised because no wait consumes it here, so the threads can be stopped
  // before it is checked.
  engine().autoClicks.stopAll();
  platform::setSpeedFactor(1);
  EXPECT_EQ(engine().input.flags().click, 1);
  EXPECT_EQ(traces.count(TraceLevel::Info, "2000ﾐﾘ秒後に自動ｸﾘｯｸ"), 1);
  // The line counted above ends in this same text. A count of 1 therefore relies on whole messages
  // being compared, as a substring match would find two.
  EXPECT_EQ(traces.count(TraceLevel::Info, "自動ｸﾘｯｸ"), 1);
  suspendAutoClick();  // nothing is recorded any more: must not touch the ended thread
  engine().autoClicks.resume();
}

// The delay is 1000 s at normal speed, so the click cannot fall due during the test. The thread is
// suspended first, which means stopping has to work on a suspended thread too.
TEST_F(Waits, AStoppedAutoClickNeverClicks) {
  engine().autoClicks.start(1000000);
  suspendAutoClick();
  engine().autoClicks.stopAll();
  EXPECT_EQ(engine().input.flags().click, 0);
}

TEST_F(Waits, AutoClicksEndTheirThreadsWithoutClickingWhenTheyGo) {
  {
    // A local object, so its destructor runs at the closing brace and has to end both threads,
    // although they are suspended and far from their time.
    AutoClicks clicks;  // as the engine's own goes when the engine does
    clicks.start(1000000);
    clicks.start(1000000);
    clicks.suspend();
  }  // a thread left running would hold this up for 1000 s, or click once its time came
  EXPECT_EQ(engine().input.flags().click, 0);
}

}  // namespace
