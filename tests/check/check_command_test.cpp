// The program's check command: its exit codes, its line format and its JSON.
#include <gtest/gtest.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

// Each test here starts the built program as a separate process and judges it by exit code and
// captured output; a run without findings prints nothing to standard output.
TEST(CheckCommand, TheDemoGameChecksCleanWithExitCodeZero) {
  ProgramRun run = runProgram(builtProgram("nvq"), {"check", std::string(NVQ_BINARY_DIR) + "/demo/game"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(CheckCommand, AnErrorGivesExitCodeOneAsTextOrJson) {
  GameFixture game;
  GameFixture::simple(game, "<MSGOPEN>\n<BAKGROUND SRC=\"X.JPG\">\n");
  ProgramRun text = runProgram(builtProgram("nvq"), {"check", game.dir().string()});
  EXPECT_EQ(text.exitCode, 1) << text.err;
  EXPECT_EQ(text.out, "MES/START.TXT:2:2: error: unknown tag BAKGROUND (did you mean BACKGROUND?)\n");
  // The same game is checked again with the command spelled as an option, so both spellings must
  // be accepted and agree on position and text.
  ProgramRun json = runProgram(builtProgram("nvq"), {"--check", game.dir().string(), "--format", "json"});
  EXPECT_EQ(json.exitCode, 1) << json.err;
  EXPECT_EQ(json.out,
            "[\n  {\"file\": \"MES/START.TXT\", \"line\": 2, \"column\": 2, \"level\": \"error\", "
            "\"text\": \"unknown tag BAKGROUND (did you mean BACKGROUND?)\"}\n]\n");
}

TEST(CheckCommand, OnlyWarningsGiveExitCodeZero) {
  GameFixture game;
  // Columns count from 1: the bracket, the question mark and the space take 1 to 3, so SCORE is
  // reported at column 4.
  GameFixture::simple(game, "<MSGOPEN>\n<? SCORE>\n");
  ProgramRun run = runProgram(builtProgram("nvq"), {"check", game.dir().string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("MES/START.TXT:2:4: warning: the variable SCORE"), std::string::npos) << run.out;
}

TEST(CheckCommand, BadUsageGivesExitCodeTwo) {
  // An unsupported format, a folder that does not exist and an unknown option must all end in 2,
  // which keeps misuse distinct from a game with errors (1).
  for (std::vector<std::string> args : {std::vector<std::string>{"check", "--format", "xml"},
                                        {"check", "/no/such/folder"}, {"check", "--frobnicate"}}) {
    ProgramRun run = runProgram(builtProgram("nvq"), args);
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_NE(run.err.find("Usage: nvq check"), std::string::npos) << args.back();
  }
}

}  // namespace
