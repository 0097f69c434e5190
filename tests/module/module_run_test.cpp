// The program with an extension module: a game that ships a Windows module plays with the
// engine's own, and says so in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "module/settings_table.h"
#include "platform/font.h"
#include "platform/settings_store.h"
#include "tools/image_writers/image_writers.h"
#include "tests/support/game_fixture.h"
#include "tests/support/png_pixels.h"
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

// A load chosen on the load screen replaces the screen's wait with the loaded page: the next
// action goes to that page, not to the screen that asked for the load nor to the page's typing.
// The loaded page opens the load screen again, which the right click leaves this time.
TEST(ModuleRun, TheActionAfterALoadFromTheLoadScreenGoesToTheLoadedPage) {
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<MSGOPEN><FONT WAIT=40>一ページ目です。</FONT><P><SYSTEM LOADMENU>二ページ目<P>\n")
      .textFile("actions.txt", "save 1\nclick\nclick 240 130\nbutton Yes\nclick\nrclick\nclick\n");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一ページ目です。", "一ページ目です。", "二ページ目"}));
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

namespace {

struct StoredSettings {
  uint32_t msgSpeed, bgmVol, talkVol, effectVol;
  uint8_t chgMode;
  bool operator==(const StoredSettings&) const = default;
};

StoredSettings storedSettings(const GameFixture& game) {
  platform::SettingsStore store("Software\\NVQ\\Test", game.dir() / "settings" / "nvq");
  const std::vector<uint8_t> chgMode = store.getBinary("ChgMode").value_or(std::vector<uint8_t>{0xFF});
  return {store.getNumber("MsgSpeed").value_or(0xFFFF), store.getNumber("BGMVol").value_or(0xFFFF),
          store.getNumber("TalkVol").value_or(0xFFFF), store.getNumber("EffectVol").value_or(0xFFFF),
          chgMode.empty() ? uint8_t{0xFF} : chgMode[0]};
}

std::ostream& operator<<(std::ostream& out, const StoredSettings& s) {
  return out << "speed " << s.msgSpeed << " music " << s.bgmVol << " voices " << s.talkVol << " effects "
             << s.effectVol << " transition " << int(s.chgMode);
}

// The settings screen (mode 3): its buttons set the message speed, the transition setting and the
// volumes at once; they are the user settings written at exit, and the next run starts with them.
TEST(ModuleRun, TheSettingsScreensButtonsBecomeTheNextRunsSettings) {
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nKEY=\"\\NVQ\\Test\"\nSCREENSIZE=800,600\nMSGWND=0\n"
                         "RESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<CHGMODE NO=3>戻りました。\n")
      // Speed 75, transition 0, music, voices and effects off, then the back button.
      .file("actions.txt", bytesOf("click 300 150\nclick 650 150\nclick 150 260\nclick 150 360\nclick 150 450\n"
                                   "move 400 550\nclick 400 550\n"));
  ProgramRun first = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(logged(first, "0\t環境設定"));
  EXPECT_EQ(logLines(first, "T"), std::vector<std::string>{"戻りました。"}) << "the back button went back to the script";
  const StoredSettings changed{75, 0, 0, 0, 0};
  EXPECT_EQ(storedSettings(game), changed);

  // The next run opens the screen and leaves it with a right click: what it stores at exit is
  // what it started with.
  game.scenario("START.TXT", "<CHGMODE NO=3>二度目。\n").file("actions.txt", bytesOf("rclick\n"));
  ProgramRun second = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(logLines(second, "T"), std::vector<std::string>{"二度目。"});
  EXPECT_EQ(storedSettings(game), changed);
}

}  // namespace

namespace {

// The selection screen (mode 2): each plate under a click leads where it says; the settings
// screen and the save screen then go back to the script with a right click.
TEST(ModuleRun, TheSelectionScreensPlatesLeadToTheirScreens) {
  struct Case {
    const char* actions;
    const char* screenTrace;  // the screen the click opened, or none
  } cases[] = {
      {"click 400 195\nrclick\n", "0\tセーブ画面モード"},
      {"click 400 265\nrclick\n", "0\tロード画面モード"},
      {"click 400 335\nrclick\n", "0\t環境設定"},
      {"click 400 405\n", nullptr},
      {"rclick\n", nullptr},
  };
  for (const Case& c : cases) {
    GameFixture game;
    game.ini("START.TXT")
        .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=800,600\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
        .file("MES/NVQ_LYRE.DLL", windowsLibrary())
        .scenario("START.TXT", "<SET MON=12><SET DAY=5><CHGMODE NO=2>戻りました。\n")
        .file("actions.txt", bytesOf(c.actions));
    ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
    ASSERT_EQ(run.exitCode, 0) << c.actions << run.err;
    EXPECT_TRUE(logged(run, "0\t選択画面")) << c.actions;
    if (c.screenTrace != nullptr) {
      EXPECT_TRUE(logged(run, c.screenTrace)) << c.actions;
    }
    EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{"戻りました。"}) << c.actions;
  }
}

// What the pointer is over lights up on the selection screen and the save screen, and goes dark
// again when the pointer leaves it. The parts here are one mid-grey sheet; the lit place is
// lighter, the place beside it and the scene around are not.
TEST(ModuleRun, ThePartUnderThePointerLightsUp) {
  struct Case {
    const char* screen;
    int litX, litY;        // under the pointer
    int besideX, besideY;  // another plate or slot
  } cases[] = {
      {"2", 400, 265, 400, 195},  // the load plate; the save plate beside it
      {"10", 240, 250, 240, 186},  // the second slot's inside; the first slot
      {"10", 250, 468, 400, 468},  // the second page tab; the third
  };
  imageWriters::Image sheet;
  sheet.width = 800;
  sheet.height = 240;
  sheet.bgr.assign(size_t{800} * 240 * 3, 0x60);
  sheet.alpha.assign(size_t{800} * 240, 255);
  for (const Case& c : cases) {
    GameFixture game;
    game.ini("START.TXT")
        .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=800,600\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
        .file("MES/NVQ_LYRE.DLL", windowsLibrary())
        .file("GRD/MENUITEM.GRD", imageWriters::encodeGrd(sheet, 95))
        .scenario("START.TXT", std::string("<CHGMODE NO=") + c.screen + ">戻りました。\n");
    const std::string lit = game.path("lit.png").string(), dark = game.path("dark.png").string();
    game.file("actions.txt", bytesOf("move " + std::to_string(c.litX) + " " + std::to_string(c.litY) + "\nwait 300\nshot " +
                                     lit + "\nmove 20 590\nwait 300\nshot " + dark + "\nrclick\n"));
    ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
    ASSERT_EQ(run.exitCode, 0) << c.screen << run.err;
    int w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> a = pngPixels(lit, w, h), b = pngPixels(dark, w2, h2);
    ASSERT_EQ(a.size(), size_t{800} * 600 * 3) << c.screen;
    ASSERT_EQ(b.size(), a.size());
    auto red = [](const std::vector<uint8_t>& rgb, int x, int y) { return int{rgb[(size_t{800} * y + x) * 3]}; };
    EXPECT_GT(red(a, c.litX, c.litY), red(b, c.litX, c.litY) + 10) << c.screen << ": lit under the pointer";
    EXPECT_EQ(red(a, c.besideX, c.besideY), red(b, c.besideX, c.besideY)) << c.screen << ": beside it, as it was";
    EXPECT_EQ(red(a, 20, 590), red(b, 20, 590)) << c.screen << ": the scene around, as it was";
    EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{"戻りました。"}) << c.screen;
  }
}

}  // namespace

namespace {

// The font name opens the list of installed faces; a row becomes the message font, kept in the
// user settings.
TEST(ModuleRun, TheSettingsScreensFontListSetsTheMessageFont) {
  const std::vector<std::string> faces = lyre::listedFaces(platform::japaneseFixedPitchFaces());
  if (faces.empty()) GTEST_SKIP() << "no Japanese fixed-pitch face is installed";
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nKEY=\"\\NVQ\\Test\"\nSCREENSIZE=800,600\nMSGWND=0\n"
                         "RESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<CHGMODE NO=3>戻りました。\n")
      .file("actions.txt", bytesOf("move 500 410\nclick 500 410\nclick 500 440\nmove 400 550\nclick 400 550\n"));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{"戻りました。"});
  platform::SettingsStore store("Software\\NVQ\\Test", game.dir() / "settings" / "nvq");
  EXPECT_EQ(store.getString("MsgFont").value_or(""), faces.front());
}

}  // namespace

namespace {

// The map screen (modes 11-20): a click on an icon opens that icon's scenario; a click beside the
// icons does nothing. Two icons on point 4 stand at x 199 and 231, the third at point 1 (530, 90).
TEST(ModuleRun, AClickOnAMapIconOpensItsScenario) {
  struct Case {
    const char* actions;
    const char* opened;  // the text of the scenario the click opened
  } cases[] = {
      {"move 215 116\nclick 215 116\n", "公園です。"},
      {"move 240 116\nclick 240 116\n", "店です。"},
      {"move 546 106\nclick 546 106\n", "港です。"},
      {"move 100 400\nclick 100 400\nmove 262 131\nclick 262 131\n", "店です。"},
      {"move 400 300\nkey down\nkey down\nclick\n", "店です。"},
  };
  for (const Case& c : cases) {
    GameFixture game;
    game.ini("START.TXT")
        .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=800,600\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
        .file("MES/NVQ_LYRE.DLL", windowsLibrary())
        .scenario("START.TXT",
                  "<SET MON=12><SET DAY=5><SETMAP SRC=\"MAP_TOWN.GRD\">"
                  "<SETCHAR POINT=4 CHAR=0 HREF=\"PARK.TXT\"><SETCHAR POINT=4 CHAR=1 HREF=\"SHOP.TXT\">"
                  "<SETCHAR POINT=1 CHAR=2 HREF=\"PIER.TXT\"><SYSTEM GMPH=11 GMPL=6000>\n")
        .scenario("PARK.TXT", "公園です。\n")
        .scenario("SHOP.TXT", "店です。\n")
        .scenario("PIER.TXT", "港です。\n")
        .file("actions.txt", bytesOf(c.actions));
    ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
    ASSERT_EQ(run.exitCode, 0) << c.actions << run.err;
    EXPECT_TRUE(logged(run, "0\t移動画面モード")) << c.actions;
    EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{c.opened}) << c.actions;
  }
}

// The engine keeps 31 bytes of the next scenario's name: a longer target is cut there, with a
// warning, instead of being written past the name.
TEST(ModuleRun, AMapTargetLongerThanAScenarioNameIsCut) {
  const std::string cut(31, 'A');
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=800,600\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<SETCHAR POINT=1 HREF=\"" + cut + "BBBBBBBB.TXT\"><SYSTEM GMPH=11 GMPL=6000>\n")
      .scenario(cut, "切られた名前です。\n")
      .file("actions.txt", bytesOf("move 546 106\nclick 546 106\n"));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(logged(run, "is longer than a scenario name; it is cut"));
  EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{"切られた名前です。"});
}

}  // namespace

namespace {

std::vector<std::string> menuWarnings(const ProgramRun& run) {
  std::vector<std::string> out;
  for (const std::string& line : logLines(run, "W"))
    if (line.rfind("menu: ", 0) == 0 || line.rfind("button ", 0) == 0) out.push_back(line);
  return out;
}

// With the module the menu bar is its menu 101: its menus and its top-level command are there,
// and the engine's items it lacks (quick save, auto-forward) still are. Without a help document
// its help item is greyed. Without the module there is no "ファイル".
TEST(ModuleRun, TheMenuBarIsTheModulesWithTheEnginesOtherItemsBehind) {
  const std::string actions =
      "menu ファイル\nmenu 終了\nmenu 文章スキップ\nmenu 自動送り\nmenu 自動送り\nmenu ヘルプドキュメント表示\n"
      "menu クイックセーブ\nclick\nmenu ゲームの終了\nbutton はい\n";
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<MSGOPEN>一<P>二<P>三<P>\n")
      .file("actions.txt", bytesOf(actions));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(menuWarnings(run), std::vector<std::string>{"menu: menu item ヘルプドキュメント表示 is greyed"});
  EXPECT_TRUE(std::filesystem::exists(game.path("SAVE99.DAT"))) << "the engine's quick save is still on the bar";

  GameFixture plain;
  plain.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\n")
      .scenario("START.TXT", "<MSGOPEN>一<P>\n")
      .file("actions.txt", bytesOf("menu ファイル\nclick\n"));
  ProgramRun without = runGame(plain.dir(), {"--exit-on-stop", "--input", plain.path("actions.txt").string()});
  EXPECT_EQ(without.exitCode, 0) << without.err;
  EXPECT_EQ(menuWarnings(without), std::vector<std::string>{"menu: no menu item ファイル"});
}

// VALCHGDLG shows the module's dialog 107: its caption names it when a button it lacks is asked
// for; its OK sets both names.
TEST(ModuleRun, TheRenameDialogIsTheModulesDialog107) {
  GameFixture game;
  game.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\nRESOURCE=\"NVQ_LYRE.DLL\"\n")
      .file("MES/NVQ_LYRE.DLL", windowsLibrary())
      .scenario("START.TXT", "<SET A=\"旧姓\"><VALCHGDLG ALT1=\"姓\" VAL1=A ALT2=\"名\" VAL2=B INPUTMAX=10><MSGOPEN>一<P>\n")
      .file("actions.txt", bytesOf("button キャンセル\ntext 花子\nbutton OK\nclick\n"));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("actions.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(menuWarnings(run), std::vector<std::string>{"button キャンセル: not taken by the dialog 名前変更"});
  EXPECT_EQ(varValue(run, "B"), "str\t花子");
}

}  // namespace
