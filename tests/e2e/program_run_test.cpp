// The program nvq run headless on small games: logs, exit codes, packages, start-up errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

// The second comment holds a bare `>`, so a reader that ended comments at the first `>` would type
// the rest as text. The unknown tag splits the last line into two text runs, which is why three
// runs are expected from two typed lines.
const char* kScenario =
    "<!-- 最初の行 -->\n"
    "一行目の文章です。\n"
    "<!-- コメント > も含む -->\n"
    "二行目<UNKNOWNTAG A=1>三行目\n";

// A log line is a kind, a tab and a text. These are the last two lines of a script that runs off
// the end of its file; one that stops on an error has the second without the first.
std::vector<std::string> expectedEnd() { return {"2\tﾌｧｲﾙ終端です", "2\t停止します"}; }

// Used for both the loose and the packed game, so the two are held to the same result. A failed
// ASSERT in here leaves only this helper, not the test that called it.
void expectPlainRun(const ProgramRun& run) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"一行目の文章です。", "二行目", "三行目"}));
  EXPECT_EQ(logLines(run, "1"), (std::vector<std::string>{"ｻﾎﾟｰﾄされていない命令[UNKNOWNTAG]が使用されました"}));
  // Guards `end() - 2` below, which would point before the start of a shorter log.
  ASSERT_GE(run.log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(run.log.end() - 2, run.log.end()), expectedEnd());
}

TEST(ProgramRun, PlaysTextUnknownTagsAndCommentsToTheEnd) {
  GameFixture game;
  GameFixture::simple(game, kScenario);
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
  expectPlainRun(run);
  // The same game run again gives the same log.
  ProgramRun again = runGame(game.dir(), {"--exit-on-stop"});
  // The whole log is compared, so anything that differs from run to run, such as a time, would
  // break this if it were logged.
  EXPECT_EQ(again.log, run.log);
}

TEST(ProgramRun, ThePackedGameRunsTheSameInPackageMode) {
  // Two folders are used so that the game's own folder never gets a loose START.TXT: its text can
  // reach the run only through DATA.PAK.
  GameFixture source;
  source.extensionSettings().scenario("START.TXT", kScenario);
  GameFixture game;
  game.ini("START.TXT", true, "Data=DATA.PAK");
  ProgramRun pack = runProgram(builtProgram("nvq-pack"),
                               {"create", game.path("DATA.PAK").string(), source.path("MES").string()});
  // Stops here with the packer's own error text; otherwise a failed pack would show up as a
  // confusing failure of the game run.
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  expectPlainRun(runGame(game.dir(), {"--exit-on-stop"}));
}

TEST(ProgramRun, PackagesOfOtherVersionsAreRefusedWithTheirErrors) {
  struct Case {
    uint8_t version;
    // The doubled backslash stands for a backslash and an `n` in the log, where a message of
    // several lines takes up a single line.
    const char* message;
  } cases[] = {
      {5, "このシステムでは古いデータファイルに対応していません。\\nデータに対応したシステムを用意してください。"},
      {7, "このシステムでは新しいデータファイルに対応していません。\\n最新版のシステムを入手してください。"},
  };
  for (const Case& c : cases) {
    GameFixture game;
    game.ini("START.TXT", true, "Data=DATA.PAK");
    game.package("DATA.PAK", {{"START.TXT", bytesOf(sjis("text"))}}, c.version);
    ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
    // The cast makes the version print as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(run.exitCode, 1) << int(c.version);
    EXPECT_EQ(logLines(run, "E"), (std::vector<std::string>{c.message})) << int(c.version);
  }
}

TEST(ProgramRun, AMissingScenarioIsReportedAndTheScriptStops) {
  GameFixture game;
  GameFixture::simple(game, "<A HREF=\"NOWHERE.TXT\">");
  // Written after `simple`, this makes MISSING.TXT the start file, so the link in START.TXT is
  // never reached. No script refers to the missing file yet, which leaves the first brackets of
  // the message empty.
  game.ini("MISSING.TXT");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(logLines(run, "E"), (std::vector<std::string>{"ﾌｧｲﾙ[]から指定されたﾌｧｲﾙ[MISSING.TXT]が見つかりません"}));
  EXPECT_EQ(run.log.back(), "2\t停止します");
  EXPECT_NE(run.err.find("nvq: error 5: ﾌｧｲﾙ[]から指定されたﾌｧｲﾙ[MISSING.TXT]が見つかりません"), std::string::npos)
      << "headless, every error reaches standard error too: " << run.err;
}

TEST(ProgramRun, ThePictureMemorySettingBoundsAllPicturesAndTheScriptGoesOn) {
  GameFixture game;
  GameFixture::simple(game, "<MAKEBUF NO=1 WIDTH=4096 HEIGHT=4096><MAKEBUF NO=2 WIDTH=4096 HEIGHT=4096>after");
  const std::string noMemory = "ﾒﾓﾘが確保できませんでした";
  struct Case {
    const char* setting;
    // How many of the two buffers fail. 4096 x 4096 pixels at 4 bytes are 64 MiB: under a limit of
    // 100 the first fits and the second would need 128, while under 64 the screen pictures already
    // leave too little for either.
    size_t refused;
  };
  // Each buffer holds 64 MiB; the screen pictures take a little more.
  for (const Case& c : {Case{"", 0}, Case{"PictureMemoryMB=100", 1}, Case{"PictureMemoryMB=64", 2}}) {
    SCOPED_TRACE(c.setting);
    game.ini("START.TXT", false, c.setting);
    ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "2\t" + noMemory), static_cast<long>(c.refused));
    EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{"after"}) << "the script goes on";
  }
}

TEST(ProgramRun, UserSettingsThatCannotBeWrittenAreReportedLikeOtherFailedWrites) {
  GameFixture game;
  GameFixture::simple(game, "text");
  game.extensionSettings("TITLE=\"Test\"\nKEY=\"\\NVQ\\Test\"\nSCREENSIZE=640,480\nMSGWND=0\n");
  const std::string diskWrite =
      "ディスクの書き込みに失敗しました。\\n書き込み禁止ディスクで実行していないか\\nまたは、ディスクに空き容量があるか確認してください。";

  // This run comes first as a control: it proves that the same game does write its settings when
  // the folder is usable.
  ProgramRun written = runGame(game.dir(), {"--exit-on-stop"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_TRUE(logLines(written, "E").empty()) << "the settings folder must work for the failure to mean anything";
  EXPECT_FALSE(std::filesystem::is_empty(game.dir() / "settings"));

  // The folder has to go before a plain file can take its name. With that file in the way no
  // directory can be made there, so the write fails whatever the user's permissions are.
  std::filesystem::remove_all(game.dir() / "settings");
  game.textFile("settings", "a file where the settings folder should be");
  ProgramRun failed = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(failed.exitCode, 0) << "the message does not close the program";
  EXPECT_EQ(logLines(failed, "E"), (std::vector<std::string>{diskWrite}));
  EXPECT_NE(failed.err.find("nvq: error 13: "), std::string::npos) << failed.err;
}

TEST(ProgramRun, AHeadlessMessageBoxTakesTheNextButtonAction) {
  GameFixture game;
  GameFixture::simple(game, "<BR>x<A HREF=\"NOWHERE.TXT\">");
  game.file("input.txt", bytesOf("button OK\n"));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("input.txt").string()});
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> expected{"E\tﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[NOWHERE.TXT]が見つかりません",
                                    "W\tmessage box answered with OK", "2\t停止します"};
  // Only the tail is compared, and its order matters: the error is logged, the box gets its
  // answer, and then the script stops.
  ASSERT_GE(run.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(run.log.end() - 3, run.log.end()), expected);
}

TEST(ProgramRun, AnUnclosedQuoteEndsTheProgramWithError11) {
  GameFixture game;
  GameFixture::simple(game, "<BR>text\n<SELECT ALT1=\"yes>\nmore <BR>\n");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(run.exitCode, 1);
  std::vector<std::string> errors = logLines(run, "E");
  ASSERT_EQ(errors.size(), 1u);
  // `rfind(..., 0) == 0` tests for a prefix. The message goes on to quote the script from the open
  // quote onwards, and how much it quotes is left open here.
  EXPECT_EQ(errors[0].rfind("閉じ符号が見つかりません。\\n怪しい所はﾌｧｲﾙ『START.TXT』の以下の付近\\n『\"yes", 0), 0u)
      << errors[0];
  EXPECT_NE(run.err.find("error 11"), std::string::npos);
}

// A sprite the script cannot show stops it; the player is told which picture and which line,
// and closing the message ends the game instead of leaving a window that no longer moves.
TEST(ProgramRun, AMissingSpriteIsAMessageNamingTheFileAndTheLine) {
  GameFixture game;
  GameFixture::simple(game, "<MSGOPEN>\nfirst<P>\n<CHAR SRC=\"AOI.GRD\" ALIGN=LEFT>\nnever typed<P>\n");
  // Without --exit-on-stop the program has to end by itself once the message is closed; exit code
  // 3 would mean that the time limit ended it. The clicks get past the first <P>, and CHAR stands
  // on the third line of the script, the number in the message.
  ProgramRun run = runGame(game.dir(), {"--autoclick", "--timeout", "120000"});
  EXPECT_NE(run.exitCode, 3) << "the game ends after the message";
  EXPECT_EQ(logLines(run, "E"), std::vector<std::string>{"ﾌｧｲﾙ[START.TXT]の3行目で指定された画像[AOI.GRD]が見つかりません"});
  EXPECT_EQ(logLines(run, "T"), std::vector<std::string>{"first"});
}

TEST(ProgramRun, StartUpFailuresAndBadUsageGiveTheirExitCodes) {
  GameFixture empty;
  ProgramRun noIni = runGame(empty.dir());
  EXPECT_EQ(noIni.exitCode, 1);
  EXPECT_EQ(logLines(noIni, "E"), (std::vector<std::string>{"正しくインストールが行われていません。"}));
  // An initialisation file without Start is the same error.
  GameFixture noStart;
  // Everything else the game needs is in place, so the missing Start key is the only possible
  // cause of the error.
  noStart.textFile("nvq.ini", "[GameData]\nSelect=START.TXT\n[Debug]\nFilePack=0\n");
  noStart.extensionSettings().scenario("START.TXT", "x");
  ProgramRun withoutStart = runGame(noStart.dir());
  EXPECT_EQ(withoutStart.exitCode, 1);
  EXPECT_EQ(logLines(withoutStart, "E"), (std::vector<std::string>{"正しくインストールが行われていません。"}));

  // Here the ini file and the scenario exist and only the extension settings are absent. Two
  // errors are expected, the specific one before the general one.
  GameFixture noSettings;
  noSettings.ini("START.TXT").scenario("START.TXT", "x");
  ProgramRun missing = runGame(noSettings.dir());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(logLines(missing, "E"),
            (std::vector<std::string>{"拡張設定ファイルが見つかりません", "申し訳ありません。プログラム内部のエラーです\\nコード(ReadInit)"}));

  // Bad usage gives 2, which keeps it apart from the 1 of a start-up failure.
  EXPECT_EQ(runProgram(builtProgram("nvq"), {"--no-such-option"}).exitCode, 2);
  ProgramRun help = runProgram(builtProgram("nvq"), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--exit-on-stop"), std::string::npos);
}

TEST(ProgramRun, ASeedMakesRandomNumbersRepeat) {
  GameFixture game;
  GameFixture::simple(game, "<SET _SYS_RANDMAX=1000000><SET A=_SYS_RAND><SET B=_SYS_RAND><SET C=_SYS_RAND>");
  // Joins the three draws into one string. The wide range matters for the comparison of two seeds:
  // with a small one, different seeds could easily give the same three numbers.
  auto values = [&](const std::vector<std::string>& extra) {
    ProgramRun run = runGame(game.dir(), extra);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return varValue(run, "A") + varValue(run, "B") + varValue(run, "C");
  };
  std::string first = values({"--exit-on-stop", "--seed", "12345"});
  EXPECT_EQ(values({"--exit-on-stop", "--seed", "12345"}), first);
  EXPECT_NE(values({"--exit-on-stop", "--seed", "54321"}), first);
  EXPECT_EQ(runProgram(builtProgram("nvq"), {"--seed", "-1", game.dir().string()}).exitCode, 2);
}

TEST(ProgramRun, TheMmxSettingClearsTheProcessorsMmxFlag) {
  GameFixture game;
  GameFixture::simple(game, "<SET M=_SYS_CPUMMX>");
  game.ini("START.TXT", false, "MMXCPU=0");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The value comes with its type, so a variable that was never set cannot pass for zero.
  EXPECT_EQ(varValue(run, "M"), "num\t0");
}

TEST(ProgramRun, ATimeOutEndsTheRunWithExitCode3) {
  GameFixture game;
  GameFixture::simple(game, "<BR>text<TEST>");
  // Neither --exit-on-stop nor --autoclick is given, so the run lasts until the limit ends it.
  ProgramRun run = runGame(game.dir(), {"--timeout", "300"});
  EXPECT_EQ(run.exitCode, 3);
}

}  // namespace

namespace {

// The `save N` and `load N` actions: a load goes back to the page that was shown when the slot was
// saved, with the variables it had then.
TEST(ProgramRun, TheSaveAndLoadActionsGoBackToTheSavedPage) {
  GameFixture game;
  GameFixture::simple(game, "<SET N=1>one<P><SET N=2>two<P><SET N=3>three<P>four<P>");
  // The first click leads to page two, where N is 2 and slot 4 is saved. The next click shows page
  // three and sets N to 3; the load then types "two" again and puts N back to 2. The slot number
  // is padded to two digits in the file name.
  game.file("input.txt", bytesOf("click\nsave 4\nclick\nload 4\nquit\n"));
  ProgramRun run = runGame(game.dir(), {"--input", game.path("input.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(game.path("SAVE04.DAT")));
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"one", "two", "three", "two"}));
  EXPECT_EQ(varValue(run, "N"), "num\t2");
}

// A 2 x 2 picture in a 24-bit BMP file, of one colour.
std::vector<uint8_t> tinyBmp() {
  // The headers take 14 + 40 = 54 bytes. A row of two pixels is 6 bytes, padded to 8 because BMP
  // rows are a multiple of four bytes long, so the file has 70 bytes. Fields not set below stay
  // zero, which includes the compression field (none).
  std::vector<uint8_t> f(54 + 2 * 8, 0);
  // Writes the number low byte first, as BMP stores it.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  // The pixels start right after the headers; the next fields are the size of the info header, the
  // width and the height.
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  f[26] = 1;
  f[28] = 24;
  put32(34, 16);
  // Fills the 6 colour bytes of each row and leaves its 2 padding bytes at zero.
  for (size_t row = 0; row < 2; ++row)
    for (size_t i = 0; i < 6; ++i) f[54 + row * 8 + i] = 0x80;
  return f;
}

TEST(ProgramRun, FileChkKnowsAPictureShownInAnEarlierRun) {
  GameFixture game;
  GameFixture::simple(game, "<BACKGROUND SRC=\"SEEN.BMP\" FADE=0>");
  game.file("GRD/SEEN.BMP", tinyBmp());
  // This file exists too, so the 0 expected for it means that it was not shown, not that it is
  // missing.
  game.file("GRD/UNSEEN.BMP", tinyBmp());
  ProgramRun first = runGame(game.dir(), {"--exit-on-stop"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // Replaces the script but keeps the folder, and with it what the first run stored. The name is
  // now in lower case, so the lookup must ignore case.
  game.scenario("START.TXT", "<FILECHK FILE=\"seen.bmp\" RES=SEEN><FILECHK FILE=\"UNSEEN.BMP\" RES=UNSEEN>");
  ProgramRun second = runGame(game.dir(), {"--exit-on-stop"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(varValue(second, "SEEN"), "num\t1") << "shown in the first run, remembered with the system values";
  EXPECT_EQ(varValue(second, "UNSEEN"), "num\t0");
}

}  // namespace

TEST(ProgramRun, TheReadableWindowTakesAnOptionalWholeFactor) {
  GameFixture game;
  GameFixture::simple(game, "<MSGOPEN>text<P>");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"--readable-window"}, 0},       // the factor left out: the game folder follows at once
      {{"--readable-window", "1"}, 0},  // solid only
      {{"--readable-window", "4"}, 0},
      {{"--readable-window", "0"}, 2},
      {{"--readable-window", "5"}, 2},
  };
  for (const Case& c : cases) {
    // The command line is built by hand so that the option under test stands directly before the
    // game folder. The settings directory is then passed as well, which keeps the run's settings
    // inside the game's folder.
    std::vector<std::string> args = {"--headless", "--autoclick", "--exit-on-stop"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(game.dir().string());
    ProgramRun run = runProgram(builtProgram("nvq"), args, {"XDG_CONFIG_HOME=" + (game.dir() / "settings").string()});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << ": " << run.err;
  }
}
