// Labels, jumps, subroutine calls and returns, click interrupts and the back-to-title command.
#include <gtest/gtest.h>

#include "engine/script/control_flow.h"
#include "engine/script/registration.h"
#include "tests/language/language_test_support.h"
#include "engine/engine.h"

namespace {

using ControlFlow = LanguageTest;

// Writes the scenario files of one test: START.TXT, where the game begins, and SUB.TXT only when a
// text is given for it. Each test declares it before its ScriptHarness, so the files outlive the
// harness.
struct Game {
  GameFixture files;
  explicit Game(const std::string& start, const std::string& sub = "") {
    files.ini("START.TXT").extensionSettings().scenario("START.TXT", start);
    if (!sub.empty()) files.scenario("SUB.TXT", sub);
  }
};

TEST_F(ControlFlow, ACallIntoAnotherFileReturnsJustAfterTheCallingTag) {
  // Each step appends a digit to L, so the number records the order of the steps: 1, then 12 in
  // the subroutine, then 123 after the return. Entering SUB.TXT at its top instead of at label S
  // would reset L to 0 and end in 23.
  Game game("<SET L=1><A SUB=\"SUB.TXT#S\" NAME=\"R1\"><SET L=L*10+3><TEST>",
            "<SET L=0><A NAME=\"S\"><SET L=L*10+2><RETURN>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("L"), 123);
  EXPECT_TRUE(engine().controlFlow.subroutines.empty());
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ｻﾌﾞﾙｰﾁﾝSUB.TXT#S"));
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ｻﾌﾞﾙｰﾁﾝ復帰"));
}

TEST_F(ControlFlow, NestedCallsReturnInReverseOrder) {
  // The outer call stays inside START.TXT and the inner one goes to SUB.TXT, so one return crosses
  // files and the other does not. L grows 1, 12, 123, 1239; returning in the wrong order would
  // change the digits. TEST must end the run, or the script would fall through into S1 again.
  Game game(
      "<SET L=0><A SUB=\"#S1\" NAME=\"R0\"><SET L=L*10+9><TEST>"
      "<A NAME=\"S1\"><SET L=L*10+1><A SUB=\"SUB.TXT#S2\" NAME=\"R1\"><SET L=L*10+3><RETURN>",
      "<A NAME=\"S2\"><SET L=L*10+2><RETURN>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("L"), 1239);
}

TEST_F(ControlFlow, EndlessRecursionStopsTheScriptAtTheDepthLimit) {
  // SET N=0 stands before the label, so the calls do not reset the counter. LOOP is entered once
  // by falling into it and 10,000 times by a call, which gives 10,001.
  Game game("<SET N=0><A NAME=\"LOOP\"><SET N=N+1><A SUB=\"#LOOP\" NAME=\"CALL\">");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  // About 10,001 passes of three tags each are needed to reach the limit, hence the large
  // allowance.
  ASSERT_TRUE(script.runUntilParked(200000));
  EXPECT_EQ(number("N"), 10001) << "10,000 calls are made; the next one stops the script";
  // The whole list is compared, so the error must appear once and not again for each level that is
  // given up.
  EXPECT_EQ(script.tracesAt(TraceLevel::Error), (std::vector<std::string>{"ｻﾌﾞﾙｰﾁﾝの呼び出しが深すぎます(10000段)", "停止します"}));
  EXPECT_TRUE(engine().controlFlow.subroutines.empty()) << "the runaway calls are given up";
}

TEST_F(ControlFlow, ReturnWithAnEmptyStackIsTracedAndTheScriptGoesOn) {
  // The failed return does not stop the script: the tag after it still runs.
  Game game("<RETURN><SET A=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  EXPECT_TRUE(script.traced(TraceLevel::Error, "ｻﾌﾞﾙｰﾁﾝの呼び出し元がありません"));
}

TEST_F(ControlFlow, ACallWithoutItsOwnLabelIsRefused) {
  // The SUB tag has no NAME, the label under which a call is recorded for its return. The tag is
  // passed over: A is set, B behind label X is not, and nothing is left on the stack.
  Game game("<A SUB=\"#X\"><SET A=1><TEST><A NAME=\"X\"><SET B=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("A"), 1);
  EXPECT_FALSE(hasNumber("B"));
  EXPECT_TRUE(engine().controlFlow.subroutines.empty());
  EXPECT_TRUE(script.traced(TraceLevel::Error, "ｻﾌﾞﾙｰﾁﾝｺｰﾙ元のﾗﾍﾞﾙが未定義です"));
}

TEST_F(ControlFlow, HrefWinsOverSubAndReturnHrefKeepsTheStack) {
  // The first tag has both HREF and SUB and must only jump, to J. There a real call goes to K,
  // whose RETURN jumps on to E instead of going back, so AFTER stays unset.
  Game game(
      "<A HREF=\"#J\" SUB=\"#K\" NAME=\"N\"><TEST>"
      "<A NAME=\"J\"><SET J=1><A SUB=\"#K\" NAME=\"C\"><SET AFTER=1><TEST>"
      "<A NAME=\"K\"><RETURN HREF=\"#E\"><TEST><A NAME=\"E\"><SET E=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("J"), 1);
  EXPECT_EQ(number("E"), 1);
  EXPECT_FALSE(hasNumber("AFTER"));
  ASSERT_EQ(engine().controlFlow.subroutines.size(), 1u) << "only the second tag called, and RETURN HREF= left it";
  // The place to return to is kept as a file name and the calling tag's NAME.
  EXPECT_EQ(engine().controlFlow.subroutines[0].label, "C");
  EXPECT_EQ(engine().controlFlow.subroutines[0].file, "START.TXT");
}

TEST_F(ControlFlow, JumpsResetTheConditionalBlock) {
  // The jump leaves a true IF without passing its ENDIF. If state 1 survived the jump, the ELSE at
  // L would start skipping and B would stay unset.
  Game game("<SET A=1><IF A==1><A HREF=\"#L\"><ENDIF><TEST><A NAME=\"L\"><ELSE><SET B=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("B"), 1) << "after the jump the ELSE meets state 0 and runs";
}

TEST_F(ControlFlow, ATargetTooLongForTheScenarioReferenceIsRefusedNotCut) {
  // The name has 31 characters before its extension and 35 with it, over the 31 bytes allowed.
  // Unlike a refused call, this ends the run: A is never set and the current scenario stays
  // START.TXT.
  Game game("<A HREF=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234.TXT\"><SET A=1>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_FALSE(hasNumber("A"));
  EXPECT_STREQ(engine().state.scenarioRef.data(), "START.TXT");
  EXPECT_TRUE(script.traced(TraceLevel::Error, "ｼﾞｬﾝﾌﾟ先[ABCDEFGHIJKLMNOPQRSTUVWXYZ01234.TXT]が長すぎます(31ﾊﾞｲﾄまで)"));
}

TEST_F(ControlFlow, AJumpToAnotherFileOpensItAtItsLabel) {
  // SET A=1 stands before label M, so A would exist if the file were run from its top.
  Game game("<A HREF=\"SUB.TXT#M\">", "<SET A=1><A NAME=\"M\"><SET B=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_FALSE(hasNumber("A"));
  EXPECT_EQ(number("B"), 1);
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ﾘﾝｸ→SUB.TXT#M"));
}

TEST_F(ControlFlow, AnArmedClickInterruptJumpsOnEveryClickUntilDisarmed) {
  // Each click at W leads to L, which counts it and jumps back to W. On the second pass N is 2 and
  // the empty LBUTTONDOWN disarms the interrupt. Q is set only when a click gets through the wait
  // itself.
  Game game(
      "<ON LBUTTONDOWN=\"#L\"><SET N=0><A NAME=\"W\"><WAIT CLICK><SET Q=1><TEST>"
      "<A NAME=\"L\"><SET N=N+1><IF N==2><ON LBUTTONDOWN=\"\"><ENDIF><A HREF=\"#W\">");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  for (int clickNumber = 1; clickNumber <= 2; ++clickNumber) {
    ASSERT_TRUE(runUntilWaiting(script));
    giveClick();
    ASSERT_TRUE(runUntilWaiting(script)) << "back in the click wait after interrupt " << clickNumber;
    EXPECT_EQ(number("N"), clickNumber);
    EXPECT_FALSE(hasNumber("Q"));
  }
  // An empty target given in the tag leaves a quote mark as the first character, which is what
  // disarmed looks like here.
  EXPECT_EQ(engine().controlFlow.leftTarget[0], '"') << "disarmed";
  // With nothing armed, the third click ends the wait: Q is set and N stays at 2.
  giveClick();
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("Q"), 1);
  EXPECT_EQ(number("N"), 2);
  EXPECT_TRUE(script.traced(TraceLevel::Info, "割り込み→ﾗﾍﾞﾙ"));
}

// A click lands while the game thread is past the interrupt check of its step (the wait's poll
// had just timed out): the wait that reads it next still leaves it to the armed interrupt.
TEST_F(ControlFlow, AClickThatComesAfterTheStepsInterruptCheckStillGoesToTheInterrupt) {
  Game game("<ON LBUTTONDOWN=\"#L\"><WAIT CLICK><SET Q=1><TEST><A NAME=\"L\"><SET N=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(runUntilWaiting(script));
  giveClick();
  // Calling the wait directly leaves out the interrupt check that a full turn makes, so the wait
  // is the first to see the click.
  engine().waits.run(engine().state.commandBuffer.data());  // the wait's own step, without the check
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("N"), 1);
  EXPECT_FALSE(hasNumber("Q")) << "the click passed the wait instead of jumping";
}

TEST_F(ControlFlow, TheLeftTargetTakesClicksAndTheRightTargetCancels) {
  // The left target is a label in the same file and the right one a whole file without a label.
  // Both stay armed after the left click, so the cancel given in the second wait still finds its
  // target.
  Game game(
      "<ON LBUTTONDOWN=\"#L\" RBUTTONDOWN=\"SUB.TXT\"><WAIT CLICK><TEST><A NAME=\"L\"><SET LEFT=1><WAIT CLICK>",
      "<SET RIGHT=1><TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  script.start("START.TXT");
  ASSERT_TRUE(runUntilWaiting(script));
  giveClick();
  ASSERT_TRUE(runUntilWaiting(script));
  EXPECT_EQ(number("LEFT"), 1);
  EXPECT_FALSE(hasNumber("RIGHT"));
  giveCancel();
  ASSERT_TRUE(script.runUntilParked());
  EXPECT_EQ(number("RIGHT"), 1);
  // A target that names a file is traced as a file; the label targets of the other tests are
  // traced as labels.
  EXPECT_TRUE(script.traced(TraceLevel::Info, "割り込み→ﾌｧｲﾙ"));
}

TEST_F(ControlFlow, BackToTitleOpensTheTitleScenarioOrSaysThereIsNone) {
  Game game("<TEST>");
  ScriptHarness script(game.files, registerScriptTags);
  // The click is set beforehand to show that the input is cleared even when there is no title to
  // go to.
  giveClick();
  returnToTitle();
  EXPECT_TRUE(script.traced(TraceLevel::Warning, "ﾀｲﾄﾙ定義無し"));
  EXPECT_EQ(engine().input.flags().click, 0) << "the input is cleared";

  engine().controlFlow.titleScenario = "TITLE.TXT";
  // Puts in another command and mode first, so that Open and Script below can only come from
  // returnToTitle.
  setState(code::P, 5);
  returnToTitle();
  EXPECT_STREQ(engine().state.scenarioRef.data(), "TITLE.TXT");
  EXPECT_EQ(getCommandCode(), code::Open);
  EXPECT_EQ(getMode(), mode::Script);
  EXPECT_TRUE(script.traced(TraceLevel::Info, "ﾒﾆｭｰ:ﾀｲﾄﾙ戻り→ﾌｧｲﾙ"));
}

}  // namespace
