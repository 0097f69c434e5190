// Trace lines and errors name the scenario place they came from, as a field of their own, and a
// mistake that stops the script tells the player where it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

// Runs small scenarios through the engine and checks which place, written as file:line:column, is
// logged with each warning or error. A run's log texts and places arrive as two parallel lists;
// placedLines joins them into LoggedLine records, and hasLine looks for an exact record among
// them. The table-driven test feeds one broken scenario per case through that path, while the last
// test reads the error output and the raw log directly.
struct LoggedLine {
  std::string level, text, place;
};

// Splits each log line at its first tab: "2\ttext" gives level "2" and text "text". Only levels 1,
// 2 and E are kept, so message text and variable lines drop out. The same index i reads
// run.places, which therefore needs an entry for every kept log line.
std::vector<LoggedLine> placedLines(const ProgramRun& run) {
  std::vector<LoggedLine> out;
  for (size_t i = 0; i < run.log.size(); ++i) {
    const std::string& line = run.log[i];
    size_t tab = line.find('\t');
    std::string level = line.substr(0, tab);
    if (level == "1" || level == "2" || level == "E") out.push_back({level, line.substr(tab + 1), run.places[i]});
  }
  return out;
}

// All three fields must match exactly, but order, repeats and additional lines are ignored.
bool hasLine(const std::vector<LoggedLine>& lines, const LoggedLine& wanted) {
  for (const LoggedLine& line : lines)
    if (line.level == wanted.level && line.text == wanted.text && line.place == wanted.place) return true;
  return false;
}

TEST(ErrorPlaces, EachMistakeIsLoggedAtTheFileLineAndColumnOfItsTag) {
  struct Case {
    const char* what;
    std::string scenario;
    // Lines that must appear; others may be logged as well. An empty list leaves the case to its
    // absent text alone.
    std::vector<LoggedLine> expected;
    bool raw = false;  // the scenario's bytes as they stand, not converted to Shift-JIS
    std::string absent = "";  // a text no logged line may hold
  } cases[] = {
      {"an unknown tag after two-byte characters (the column counts characters)",
       "first<BR>\n\xe3\x81\x82\xe3\x81\x84<UNKNOWNTAG A=1>after\n",
       {{"1", "ｻﾎﾟｰﾄされていない命令[UNKNOWNTAG]が使用されました", "START.TXT:2:3"}}},
      {"a jump to a label the file lacks",
       "first<BR>\nsecond<BR>\n  <A HREF=\"#NOPE\">\nnever\n",
       {{"2", "ﾌｧｲﾙ[START.TXT]にﾗﾍﾞﾙ[NOPE]が見つかりません", "START.TXT:3:3"},
        {"E", "ﾌｧｲﾙ[START.TXT]にﾗﾍﾞﾙ[NOPE]が見つかりません", "START.TXT:3:3"}}},
      {"a jump to a missing scenario: the place is the tag that named it",
       "first<BR>\nx<A HREF=\"NOWHERE.TXT\">\n",
       {{"E", "ﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[NOWHERE.TXT]が見つかりません", "START.TXT:2:2"}}},
      {"a jump to a label another file lacks: the place is the jump",
       "<A HREF=\"OTHER.TXT#NOPE\">\n",
       {{"E", "ﾌｧｲﾙ[OTHER.TXT]にﾗﾍﾞﾙ[NOPE]が見つかりません", "START.TXT:1:1"}}},
      {"a missing sprite",
       "<MSGOPEN>\nfirst<P>\n<CHAR SRC=\"AOI.GRD\" ALIGN=LEFT>\n",
       {{"2", "ﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[AOI.GRD]が見つかりません", "START.TXT:3:1"},
        {"E", "ﾌｧｲﾙ[START.TXT]の3行目で指定された画像[AOI.GRD]が見つかりません", "START.TXT:3:1"}}},
      {"an unclosed quote: the place is the quote",
       "<BR>text\n<SELECT ALT1=\"yes>\nmore <BR>\n",
       {{"E", "閉じ符号が見つかりません。\\n怪しい所はﾌｧｲﾙ『START.TXT』の以下の付近\\n『\"yes>\\nmore <BR>\\n』",
         "START.TXT:2:14"}}},
      {"a picture for a buffer that is missing",
       "first<BR>\n\n<BGLOAD NO=1 SRC=\"NONE.BMP\">\n",
       {{"1", "ﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[NONE.BMP]が見つかりません", "START.TXT:3:1"},
        {"E", "ﾌｧｲﾙ[START.TXT]の3行目で指定された画像[NONE.BMP]が見つかりません", "START.TXT:3:1"}}},
      {"a background whose picture is missing",
       "first<BR>\n<BACKGROUND SRC=\"NONE.BMP\">after<BR>\n",
       {{"1", "ﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[NONE.BMP]が見つかりません", "START.TXT:2:1"}}},
      {"a flash with a missing picture",
       "first<BR>\n<FLASH COLOR=\"NONE.BMP\">\n",
       {{"E", "ﾌｧｲﾙ[START.TXT]の2行目で指定された画像[NONE.BMP]が見つかりません", "START.TXT:2:1"}}},
      {"an IF without ENDIF whose false branch swallows the rest of the file: the place is the IF",
       "<SET A=0>\nfirst<BR>\n  <IF A==1>\nyes<BR>\nlast<BR>\n",
       {{"2", "ﾌｧｲﾙ[START.TXT]の3行目のIFに対応するENDIFがありません", "START.TXT:3:3"},
        {"E", "ﾌｧｲﾙ[START.TXT]の3行目のIFに対応するENDIFがありません", "START.TXT:3:3"}}},
      {"an IF without ENDIF whose branch runs to the end of the file",
       "<SET A=1>\n<IF A==1>\nyes<BR>\n",
       {{"1", "ﾌｧｲﾙ[START.TXT]の2行目のIFに対応するENDIFがありません", "START.TXT:2:1"}}},
      {"an ELSE without IF after a closed block: no IF is named",
       "<SET A=1>\n<IF A==1>\nyes<BR>\n<ENDIF>\n<ELSE>\nlast<BR>\n",
       {},
       false,
       "ENDIFがありません"},
      {"a page too long for its window: the first run below it",
       "<MSGOPEN>\none<BR>\ntwo<BR>\nthree<BR>\nfour<BR>\nfive<P>\n",
       {{"2", "メッセージがオーバーしました。:four", "START.TXT:5:1"}}},
      {"a file in UTF-8 without the byte order mark: the place is its first such character",
       "<MSGOPEN>\nab\xe3\x81\x82<P>\n",
       {{"1", "ﾌｧｲﾙ[START.TXT]はUTF-8で書かれていますが先頭にBOMがありません。Shift-JISとして読みます", "START.TXT:2:3"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture game;
    GameFixture::simple(game, c.scenario);
    // Has to follow simple(), because it replaces the converted START.TXT with the unconverted
    // bytes.
    if (c.raw) game.file("MES/START.TXT", bytesOf(c.scenario));
    // Present in every case, without any label, so that the jump to OTHER.TXT#NOPE fails on the
    // label and not on a missing file.
    game.scenario("OTHER.TXT", "other");
    // Autoclick gets the scenarios past their <P> page waits, as no input file is given.
    ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--autoclick", "--timeout", "120000"});
    std::vector<LoggedLine> lines = placedLines(run);
    for (const LoggedLine& wanted : c.expected)
      EXPECT_TRUE(hasLine(lines, wanted)) << wanted.level << " " << wanted.text << " at " << wanted.place;
    for (const LoggedLine& line : lines) {
      // The empty default must be skipped: find("") matches at position 0 in any string, so every
      // logged line would fail.
      if (!c.absent.empty()) {
        EXPECT_EQ(line.text.find(c.absent), std::string::npos) << line.text;
      }
    }
  }
}

TEST(ErrorPlaces, TheMessageNamesThePlaceOnALineOfItsOwn) {
  GameFixture game;
  GameFixture::simple(game, "first<BR>\n<A HREF=\"NOWHERE.TXT\">\n");
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop"});
  // The newline between message and place is part of the expected text, so a place appended to the
  // message's own line would not match.
  EXPECT_NE(run.err.find("nvq: error 5: ﾌｧｲﾙ[START.TXT]から指定されたﾌｧｲﾙ[NOWHERE.TXT]が見つかりません\nSTART.TXT:2:1\n"),
            std::string::npos)
      << run.err;
  // The text the tools compare stays as it was: the stop is still recognised.
  EXPECT_EQ(run.exitCode, 0);
  // Compares the entire last line, level included; a place written into the log text instead of
  // run.places would break the match.
  EXPECT_EQ(run.log.back(), "2\t停止します");
}

}  // namespace
