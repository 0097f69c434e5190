// The program with an extension module: a game that ships a Windows module plays with the
// engine's own, and says so in the log.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

std::vector<uint8_t> windowsLibrary() {
  std::vector<uint8_t> bytes(512, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x40;
  bytes[0x40] = 'P';
  bytes[0x41] = 'E';
  return bytes;
}

bool logged(const ProgramRun& run, const std::string& part) {
  for (const std::string& line : run.log)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

TEST(ModuleRun, AGameWithAWindowsModulePlaysWithTheEnginesOwn) {
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<SETMAP SRC=\"MAP1.GRD\">地図です。\n");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(logged(run, "NVQ_LYRE.DLL is not a shared library of this platform and is not run"));
  EXPECT_TRUE(logged(run, "NVQ_lyre.so"));
  EXPECT_TRUE(logged(run, "0\tマップ設定:MAP1.GRD")) << "the module's tag ran";
  EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{"地図です。"});
}

TEST(ModuleRun, ANativeModuleFromTheGameRunsOnlyWhenThePlayerAllowsIt) {
  std::vector<uint8_t> native;
  ASSERT_TRUE(!readText(NVQ_OWN_MODULE).empty());
  std::string bytes = readText(NVQ_OWN_MODULE);
  native.assign(bytes.begin(), bytes.end());
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\nRESOURCE=\"GAMEMOD.SO\"\n")
      .file("MES/GAMEMOD.SO", native)
      .scenario("START.TXT", "<SETMAP SRC=\"MAP1.GRD\">\n");
  ProgramRun refused = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(refused.exitCode, 0) << refused.err;
  EXPECT_TRUE(logged(refused, "GAMEMOD.SO is native code from the game's files and is not run without the player's permission"));
  ProgramRun allowed = runGame(game.dir(), {"--exit-on-stop", "--allow-game-module"});
  EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
  EXPECT_TRUE(logged(allowed, "GAMEMOD.SO loaded from the game's data"));
  EXPECT_TRUE(logged(allowed, "0\tマップ設定:MAP1.GRD"));
}

// The load screen waits for the player like the script's waits, so the action file drives it.
TEST(ModuleRun, TheLoadScreenIsDrivenByTheActionFile) {
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<SYSTEM LOADMENU>戻りました。\n")
      .textFile("actions.txt", "click 220 460\nclick 390 130\nrclick\n");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(logged(run, "0\tロード画面モード"));
  EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{"戻りました。"}) << "the cancel went back to the script";
}

// With a module, the menu's セーブ opens the module's save screen (mode 10): a click on the first
// slot, empty, writes it at once; a right click goes back to the page.
TEST(ModuleRun, TheMenusSaveOpensTheModulesSaveScreen) {
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<MSGOPEN>一ページ目<P>二ページ目<P>\n")
      .file("actions.txt", bytesOf("menu セーブ\nmove 240 130\nclick 240 130\nrclick\nclick\nclick\n"));  // UTF-8
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(game.path("SAVE01.DAT"))) << "the first slot was written";
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一ページ目", "二ページ目"}));
}

}  // namespace
