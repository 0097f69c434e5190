// The shell run headless: the exit confirmation, the menu commands through `menu LABEL`, the
// dialogs answered by `button LABEL`, quick save and load, Alt+Enter, the single instance.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "platform/instance_lock.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

extern char** environ;

namespace {

const char* kPages = "一<P>二<P>三<P>四<P>";

ProgramRun runWithInput(GameFixture& game, const std::string& input, std::vector<std::string> extra = {}) {
  game.file("input.txt", bytesOf(input));
  extra.push_back("--input");
  extra.push_back(game.path("input.txt").string());
  return runGame(game.dir(), extra);
}

size_t count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(ShellRun, ClosingTheWindowAsksAndOnlyYesEnds) {
  GameFixture game;
  GameFixture::simple(game, kPages);
  // No keeps the game going; the next page follows; yes ends the run normally.
  ProgramRun run = runWithInput(game, "close\nbutton いいえ\nclick\nclose\nbutton はい\nclick\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一", "二"}));
  EXPECT_EQ(count(run.log, "2\t終了予約"), 2u);

  // Unanswered, the dialog takes its focused button, which is no.
  ProgramRun unanswered = runWithInput(game, "close\nclick\nquit\n");
  EXPECT_EQ(logLines(unanswered, "T"), (std::vector<std::string>{"一", "二"}));
  EXPECT_EQ(count(unanswered.log, "W\tdialog 終了確認 answered with いいえ"), 1u);
}

TEST(ShellRun, ClosingDuringAClickPauseBringsTheMessageWindowBack) {
  GameFixture game;
  GameFixture::simple(game, kPages);
  // The right click hides the message window; the close request asks nothing and brings it back,
  // so that each of the two clicks turns a page.
  ProgramRun run = runWithInput(game, "rclick\nclose\nclick\nclick\nquit\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(count(run.log, "2\t終了予約"), 0u);
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一", "二", "三"}));
}

TEST(ShellRun, MenuCommandsWorkThroughTheirLabels) {
  GameFixture game;
  GameFixture::simple(game, kPages);
  game.ini("START.TXT", false, "Select=START.TXT");
  ProgramRun run = runWithInput(game,
                                "menu バージョン情報\nbutton 閉じる\n"
                                "menu 画面保存\ntext capture\nbutton 保存\n"
                                "menu 画面保存\ntext ../outside\nbutton OK\n"
                                "click\n"
                                "menu タイトルに戻る\nbutton はい\n"
                                "menu 存在しない項目\n"
                                "menu ゲームの終了\nbutton Yes\nclick\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Back at the title the first page comes again; the exit ends the run there.
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一", "二", "一"}));
  EXPECT_EQ(count(run.log, "W\tmenu: no menu item 存在しない項目"), 1u);
  EXPECT_EQ(count(run.log, "W\tscreen capture: the name must stay inside the game folder"), 1u);
  EXPECT_FALSE(std::filesystem::exists(game.dir().parent_path() / "outside.bmp"));
  std::string bitmap = readText(game.path("capture.bmp"));
  ASSERT_EQ(bitmap.size(), 54u + 640u * 480u * 3u);
  EXPECT_EQ(bitmap.substr(0, 2), "BM");
}

TEST(ShellRun, QuickSaveAndLoadOnlyInMenuMode1) {
  GameFixture game;
  GameFixture::simple(game, "<SET N=1>one<P><SET N=2>two<P><SET N=3>three<P>four<P>");
  ProgramRun run = runWithInput(game, "menu クイックセーブ\nclick\nclick\nmenu クイックロード\nbutton はい\nquit\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(game.path("SAVE99.DAT")));
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"one", "two", "three", "one"}));
  EXPECT_EQ(varValue(run, "N"), "num\t1");
  // The quick save's chime is asked for (this game has no SE99.WAV, so the lookup notes it).
  const std::string chime = "1\tﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[SE99.WAV]が見つかりません";
  EXPECT_EQ(count(run.log, chime), 1u);

  // Without SAVE99.DAT the quick load asks nothing and does nothing.
  GameFixture fresh;
  GameFixture::simple(fresh, kPages);
  ProgramRun nothing = runWithInput(fresh, "menu クイックロード\nclick\nquit\n");
  EXPECT_EQ(logLines(nothing, "T"), (std::vector<std::string>{"一", "二"}));
  for (const std::string& line : nothing.log) EXPECT_EQ(line.find("ロード確認"), std::string::npos) << line;

  GameFixture off;
  GameFixture::simple(off, "<SYSTEM MENUMODE=0>one<P>two<P>");
  ProgramRun greyed = runWithInput(off, "menu クイックセーブ\nmenu クイックロード\nclick\nquit\n");
  EXPECT_FALSE(std::filesystem::exists(off.path("SAVE99.DAT")));
  EXPECT_EQ(count(greyed.log, "W\tmenu: menu item クイックセーブ is greyed"), 1u);
  EXPECT_EQ(count(greyed.log, "W\tmenu: menu item クイックロード is greyed"), 1u);
  EXPECT_EQ(count(greyed.log, chime), 0u);
}

// MENUMODE=0 greys the screen switch, the screen capture, the version and the help items, and
// MENUMODE=2 brings them back (with save and load still greyed).
TEST(ShellRun, MenuModeZeroGreysTheDisplayCaptureVersionAndHelpItems) {
  GameFixture game;
  GameFixture::simple(game, "<SYSTEM MENUMODE=0>one<P><SYSTEM MENUMODE=2>two<P>");
  const char* items[] = {"画面切り替え", "画面保存", "バージョン情報", "操作方法"};
  std::string input;
  for (const char* item : items) input += std::string("menu ") + item + "\n";
  input += "click\nmenu バージョン情報\nmenu セーブ\nquit\n";  // the dialog takes its focused button
  ProgramRun run = runWithInput(game, input);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* item : items) EXPECT_EQ(count(run.log, std::string("W\tmenu: menu item ") + item + " is greyed"), 1u) << item;
  EXPECT_EQ(logLines(run, "D"), std::vector<std::string>{}) << "the display was not switched";
  EXPECT_EQ(count(run.log, "W\tdialog バージョン情報 answered with 閉じる"), 1u) << "menu mode 2 enables the version item";
  EXPECT_EQ(count(run.log, "W\tmenu: menu item セーブ is greyed"), 1u);
}

// Without a module's screens, the menu's save and load offer the slot menu.
TEST(ShellRun, SaveAndLoadFromTheMenuGoThroughTheSlotMenu) {
  GameFixture game;
  GameFixture::simple(game, "<SET N=1>一<P><SET N=2>二<P><SET N=3>三<P>");
  ProgramRun run = runWithInput(game, "menu セーブ\nmenu スロット03\nclick\nmenu ロード\nmenu スロット05\n"
                                      "menu ロード\nmenu スロット03\nquit\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(game.path("SAVE03.DAT")));
  EXPECT_EQ(count(run.log, "W\tmenu: menu item スロット05 is greyed"), 1u);  // an empty slot cannot be loaded
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一", "二", "一"}));
  EXPECT_EQ(varValue(run, "N"), "num\t1");
}

TEST(ShellRun, AltEnterGoesToFullScreenAndBackToACentredWindow) {
  GameFixture game;
  GameFixture::simple(game, kPages);
  ProgramRun run = runWithInput(game, "key+ Left Alt\nkey Return\nkey Return\nkey- Left Alt\nclick\nquit\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "D"), (std::vector<std::string>{"full screen", "window 640x480 centred"}));
  // The Return of Alt+Enter turns no page: the click alone does.
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一", "二"}));
}

// The skip command passes only pages already read, unless the setting for all text is on (it
// counts from the next page on, which is then taken as read); a click ends skipping.
TEST(ShellRun, TheSkipCommandPassesReadPagesOrAllPagesWithTheSetting) {
  struct Case {
    const char* input;
    std::vector<std::string> pages;
  } cases[] = {
      {"click\nmenu 文章スキップ\nwait 3000\nquit\n", {"一", "二"}},
      {"menu 未読の文章もスキップ\nclick\nmenu 文章スキップ\n", {"一", "二", "三", "四"}},
  };
  for (const Case& c : cases) {
    GameFixture game;
    GameFixture::simple(game, kPages);
    ProgramRun run = runWithInput(game, c.input, {"--speed", "20", "--exit-on-stop"});
    EXPECT_EQ(run.exitCode, 0) << c.input;
    EXPECT_EQ(logLines(run, "T"), c.pages) << c.input;
  }
  // Once every page was read, the skip command passes them all from the first.
  GameFixture game;
  GameFixture::simple(game, kPages);
  ASSERT_EQ(runWithInput(game, "click\nclick\nclick\nclick\n", {"--exit-on-stop"}).exitCode, 0);
  ProgramRun again = runWithInput(game, "menu 文章スキップ\n", {"--speed", "20", "--exit-on-stop"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(logLines(again, "T"), (std::vector<std::string>{"一", "二", "三", "四"}));
}

// The display switch of the menu goes to full screen and back to a centred window, as Alt+Enter.
TEST(ShellRun, TheDisplaySwitchOfTheMenuGoesToFullScreenAndBack) {
  GameFixture game;
  GameFixture::simple(game, kPages);
  ProgramRun run = runWithInput(game, "menu 画面切り替え\nmenu 画面切り替え\nclick\nquit\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "D"), (std::vector<std::string>{"full screen", "window 640x480 centred"}));
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一", "二"}));
}

// The script's switches reach the window on its own thread, in the order asked: a WINDOWMODE
// right after a FULLSCREENMODE sees the full screen asked for and brings the window back.
TEST(ShellRun, TheScriptsDisplaySwitchesReachTheWindowInTheirOrder) {
  GameFixture game;
  GameFixture::simple(game, "<SYSTEM FULLSCREENMODE><SYSTEM WINDOWMODE>一<P><SYSTEM FULLSCREENMODE>二<P>");
  ProgramRun run = runWithInput(game, "click\nclick\n", {"--exit-on-stop"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "D"), (std::vector<std::string>{"full screen", "window 640x480 centred", "full screen"}));
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一", "二"}));
}

TEST(ShellRun, AutoForwardTurnsPagesByItselfUntilItIsTurnedOff) {
  struct Case {
    const char* input;
    std::vector<std::string> pages;
  } cases[] = {
      {"key A\n", {"一", "二", "三", "四"}},
      {"menu 自動送り\n", {"一", "二", "三", "四"}},
      // On and off again: the page waits for the player.
      {"key A\nkey A\nwait 30000\nquit\n", {"一"}},
  };
  for (const Case& c : cases) {
    GameFixture game;
    GameFixture::simple(game, kPages);
    ProgramRun run = runWithInput(game, c.input, {"--speed", "50", "--exit-on-stop"});
    EXPECT_EQ(run.exitCode, 0) << c.input;
    EXPECT_EQ(logLines(run, "T"), c.pages) << c.input;
  }
}

// A second start of the same game raises the first one's window and ends at once with 0.
TEST(ShellRun, ASecondStartRaisesTheFirstAndEnds) {
  GameFixture game;
  GameFixture::simple(game, kPages);
  std::filesystem::path firstLog = game.path("first.log");
  std::vector<std::string> args{builtProgram("nvq").string(), "--headless", "--log", firstLog.string(), "--timeout", "60000",
                                game.dir().string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t first = 0;
  ASSERT_EQ(posix_spawn(&first, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  auto waitForLog = [&](const std::string& line) {
    for (int i = 0; i < 500; ++i) {
      if (readText(firstLog).find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  EXPECT_TRUE(waitForLog("T\t一"));
  ProgramRun second = runGame(game.dir());
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(logLines(second, "W"), (std::vector<std::string>{"the game runs already: its window was raised"}));
  EXPECT_TRUE(waitForLog("W\ta second start raised the window"));
  kill(first, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status)) << status;

  // Another game runs beside it.
  GameFixture other;
  GameFixture::simple(other, "x");
  EXPECT_EQ(runGame(other.dir(), {"--exit-on-stop"}).exitCode, 0);
}

// A start while another program holds the game (the patch tool at work) and answers no raise
// request tells the player why nothing opens, and ends.
TEST(ShellRun, AStartWhileAnotherProgramHoldsTheGameSaysSo) {
  GameFixture game;
  GameFixture::simple(game, kPages);
  platform::InstanceLock holder(platform::gameLockName(game.dir()));
  ASSERT_TRUE(holder.acquired());
  ProgramRun run = runGame(game.dir());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "W"), (std::vector<std::string>{"the game runs already and did not answer"}));
  EXPECT_NE(run.err.find("別のプログラム"), std::string::npos) << run.err;
  EXPECT_TRUE(logLines(run, "T").empty()) << "no page was shown";
}

}  // namespace

namespace {

// The Debug key turns debug mode on only with the value made for this game's settings file and
// package setting; the debug report tag then writes its line.
TEST(ShellRun, TheDebugCheckValueTurnsOnDebugModeForThisGameOnly) {
  GameFixture game;
  GameFixture::simple(game, "<DEBUG STR=\"記録\">");
  ProgramRun check = runProgram(builtProgram("nvq"), {"--debug-check", game.dir().string()});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  ASSERT_EQ(check.out.rfind("Debug=", 0), 0u) << check.out;
  std::string value = check.out.substr(6, check.out.find('\n') - 6);

  struct Case {
    std::string debug;
    bool reported;
  } cases[] = {{value, true}, {"12345", false}, {"", false}};
  for (const Case& c : cases) {
    std::filesystem::remove(game.path("Script_DebugReport.txt"));
    game.textFile("nvq.ini", "[GameData]\nStart=START.TXT\n[Debug]\nFilePack=0\nDebug=" + c.debug + "\n");
    ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::filesystem::exists(game.path("Script_DebugReport.txt")), c.reported) << c.debug;
  }
  // Another settings file gives another value.
  game.extensionSettings("TITLE=\"Other\"\nSCREENSIZE=640,480\nMSGWND=0\n");
  ProgramRun other = runProgram(builtProgram("nvq"), {"--debug-check", game.dir().string()});
  EXPECT_NE(other.out, check.out);
}

// The rename dialog of VALCHGDLG takes typed text and its OK; the two variables change.
TEST(ShellRun, TheRenameDialogSetsBothVariables) {
  GameFixture game;
  GameFixture::simple(game, "<SET A=\"旧姓\"><VALCHGDLG ALT1=\"姓\" VAL1=A ALT2=\"名\" VAL2=B INPUTMAX=10>一<P>");
  // The first field holds the current value; typed text goes to the empty second one. An OK
  // with a field empty would be refused, so the dialog stays until both are filled.
  ProgramRun run = runWithInput(game, "text 花子\nbutton OK\nquit\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(varValue(run, "A"), "str\t旧姓");
  EXPECT_EQ(varValue(run, "B"), "str\t花子");
}

}  // namespace

namespace {

// The help document opens with the desktop's viewer: xdg-open gets the file's path as its one
// argument, without a shell; a name that leaves the game folder opens nothing.
TEST(ShellRun, TheHelpDocumentOpensWithXdgOpen) {
  struct Case {
    const char* help;
    bool opened;
  } cases[] = {{"MANUAL.HTML", true}, {"../MANUAL.HTML", false}};
  for (const Case& c : cases) {
    GameFixture game;
    GameFixture::simple(game, "一<P>二<P>");
    game.extensionSettings(std::string("TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\nHELP=\"") + c.help + "\"\n");
    game.textFile("manual.html", "<html></html>");
    // A stand-in for the desktop's xdg-open that notes what it was given.
    std::filesystem::path bin = game.path("bin");
    std::filesystem::create_directories(bin);
    game.file("bin/xdg-open", bytesOf("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + game.path("opened.txt").string() + "\"\n"));
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    game.file("input.txt", bytesOf("menu ヘルプドキュメント表示\nwait 500\nclick\nquit\n"));
    std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ProgramRun run = runProgram(builtProgram("nvq"),
                                {"--headless", "--log", game.path("run.log").string(), "--timeout", "120000", "--input",
                                 game.path("input.txt").string(), game.dir().string()},
                                {"PATH=" + bin.string() + ":" + path, "XDG_CONFIG_HOME=" + game.path("settings").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int i = 0; i < 100 && c.opened && !std::filesystem::exists(game.path("opened.txt")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (c.opened)
      EXPECT_EQ(readText(game.path("opened.txt")), "1\n" + game.path("manual.html").string() + "\n") << c.help;
    else
      EXPECT_FALSE(std::filesystem::exists(game.path("opened.txt"))) << c.help;
  }
}

}  // namespace

namespace {

// Without stored values every user setting starts at its default, and the end writes them all
// back, with the install folder as the update tools look for it: its plain path, however the
// folder was spelled on the command line. Without KEY= nothing is written.
TEST(ShellRun, UserSettingsStartAtTheirDefaultsAndAreWrittenAtTheEnd) {
  struct Case {
    const char* extraLine;
    uint32_t fullScreen;
  } cases[] = {{"", 1}, {"FULLSCREENMODE=0\n", 0}};
  for (const Case& c : cases) {
    GameFixture game;
    game.ini("START.TXT").scenario("START.TXT", "x");
    game.extensionSettings(std::string("TITLE=\"T\"\nKEY=\"\\NVQ\\Defaults\"\nSCREENSIZE=640,480\nMSGWND=0\n") + c.extraLine);
    ProgramRun run = runGame(game.dir() / ".", {"--exit-on-stop"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    platform::SettingsStore store("Software\\NVQ\\Defaults", game.path("settings") / "nvq");
    const std::pair<const char*, uint32_t> numbers[] = {
        {"CDPlay", 1},    {"FullScreen", c.fullScreen}, {"MsgWidth", 400}, {"MsgSpeed", 50}, {"MsgSkip", 0},
        {"BGMVol", 100}, {"EffectVol", 100},            {"TalkVol", 100},  {"MsgTrans", 1},
    };
    for (const auto& [name, value] : numbers) EXPECT_EQ(store.getNumber(name), value) << name << " " << c.extraLine;
    EXPECT_EQ(store.getBinary("ChgMode"), std::vector<uint8_t>{2});
    EXPECT_EQ(store.getString("MsgFont"), platform::utf8ToSjis("ＭＳ ゴシック"));
    EXPECT_EQ(store.getString("InstallFolder"), game.dir().string());
  }
  GameFixture keyless;
  GameFixture::simple(keyless, "x");
  ASSERT_EQ(runGame(keyless.dir(), {"--exit-on-stop"}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(keyless.path("settings") / "nvq"));
}

}  // namespace
