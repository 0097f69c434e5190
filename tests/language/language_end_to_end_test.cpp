// The scenario language in the real program: variables after a run, system values across runs,
// and clicks given by the player at click waits.
#include <gtest/gtest.h>

#include "engine/storage/system_values.h"
#include "platform/files.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

// Plays tiny scenarios in the whole program and judges each run by its exit code and the variables
// it ends with. varValue gives a variable as a type word, a tab and its value, or a missing mark
// when it was not set. The game folder is what links two runs: the system values that the first
// one leaves there are read by the second.
TEST(LanguageRun, TheExamplesOfTheScenarioManualGiveTheirValues) {
  GameFixture game;
  GameFixture::simple(game,
                      "<SET A=-7%3><SET B=(1+2)*3><SET C=1+2*3><SET D=#10>\n"
                      "<SET S=\"ab\"+1+2><SET T=1+\"x\"><SET U=\"ab\" + \"c\">\n"
                      "<IF 0==0><SET ZERO=1><ENDIF>\n"
                      "<ELSE><SET ELSEPART=1><ENDIF>\n");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(varValue(run, "A"), "num\t-1");
  EXPECT_EQ(varValue(run, "B"), "num\t9");
  EXPECT_EQ(varValue(run, "C"), "num\t7");
  EXPECT_EQ(varValue(run, "D"), "num\t16");
  EXPECT_EQ(varValue(run, "S"), "str\tab12");
  EXPECT_EQ(varValue(run, "T"), "str\t1x");
  // The blank before the plus sign ends the value, so "c" is not joined; S has no blanks and is
  // joined from left to right.
  EXPECT_EQ(varValue(run, "U"), "str\tab");
  EXPECT_EQ(varValue(run, "ZERO"), "<missing>");
  EXPECT_EQ(varValue(run, "ELSEPART"), "num\t1");
}

TEST(LanguageRun, SystemVariablesArePresentInTheNextRun) {
  GameFixture game;
  GameFixture::simple(game, "<SET _X=_X+1><SET LOCAL=_X>\n");
  ProgramRun first = runGame(game.dir(), {"--exit-on-stop"});
  // An unset _X counts as 0, so the first run stores 0+1.
  EXPECT_EQ(varValue(first, "_X"), "num\t1") << first.err;
  ProgramRun second = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(varValue(second, "_X"), "num\t2");
  EXPECT_EQ(varValue(second, "LOCAL"), "num\t2");

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::readWholeFile(game.path("SAVE00.DAT"), bytes));
  SystemValuesContent content;
  ASSERT_TRUE(parseSystemValuesFile(bytes.data(), bytes.size(), content));
  // Comparing the whole list also proves that LOCAL was not written to the file.
  EXPECT_EQ(content.variables.numbers, (std::vector<std::pair<std::string, int32_t>>{{"_X", 2}}));
  EXPECT_TRUE(content.variables.strings.empty());
  EXPECT_EQ(content.seenNames, std::vector<std::string>{"START.TXT"}) << "the scenario was read with the record flag";
}

TEST(LanguageRun, AGivenClickPassesOneClickWait) {
  GameFixture game;
  GameFixture::simple(game, "<WAIT CLICK><SET A=1><WAIT CLICK><SET B=1>\n");
  // The second wait finds no click left, so quit ends the run there, before B is set.
  game.textFile("input.txt", "click\nquit\n");
  ProgramRun run = runGame(game.dir(), {"--input", game.path("input.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(varValue(run, "A"), "num\t1");
  EXPECT_EQ(varValue(run, "B"), "<missing>") << "the click is used once";
}

}  // namespace
