// Choices and text input answered through --input, as a player would: a click on a row, the
// arrow keys with Return, and typed text.
#include <gtest/gtest.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

TEST(ChoiceRun, ARowIsChosenByAClickOrByTheKeys) {
  struct Case {
    const char* input;
    const char* result;
  } cases[] = {
      {"click 300 395\n", "num\t2"},
      // With the pointer above the rows nothing is highlighted: the first Down takes the first row.
      {"key Down\nkey Return\n", "num\t1"},
      {"key Down\nkey Down\nkey Down\nkey Return\n", "num\t3"},
      {"key Down\nkey Down\nkey Down\nkey Up\nkey Return\n", "num\t2"},
  };
  for (const Case& c : cases) {
    GameFixture game;
    GameFixture::simple(game, "<MSGOPEN>\n<SELECT ALT1=\"一つ目\" ALT2=\"二つ目\" ALT3=\"三つ目\" RES=R>\n");
    game.file("input.txt", bytesOf(c.input));  // action files are UTF-8
    ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("input.txt").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(varValue(run, "R"), c.result) << c.input;
  }
}

TEST(ChoiceRun, TypedTextIsStoredByInput) {
  GameFixture game;
  GameFixture::simple(game, "<MSGOPEN>\n名前は？<INPUT RES=NAME LEN=8>\n");
  // The first Return confirms the typed text, the second ends the input.
  game.file("input.txt", bytesOf("text \"ななみ\"\nkey Return\nkey Return\n"));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("input.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(varValue(run, "NAME"), "str\tななみ");
}

TEST(ChoiceRun, AHeldCtrlPassesPagesUntilAChoiceAndIsReleasedThere) {
  GameFixture game;
  GameFixture::simple(game,
                      "<MSGOPEN><WAIT CLICK>一ページ目の文章です。<P>二ページ目。<P>"
                      "<SELECT ALT1=\"はい\" ALT2=\"いいえ\" RES=R>三ページ目。<P>");
  // Ctrl is pressed at the click wait and held: the click passes the wait, and the held key
  // passes both pages by itself. A choice does not give way to Ctrl: there the key is released
  // and a row chosen, and the last page waits for its click.
  game.file("input.txt", bytesOf("key+ Left Ctrl\nclick\nkey- Left Ctrl\nkey Down\nkey Return\nclick\n"));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("input.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << "a wait was left for a click that never came";
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一ページ目の文章です。", "二ページ目。", "三ページ目。"}));
  EXPECT_EQ(varValue(run, "R"), "num\t1");
}

}  // namespace
