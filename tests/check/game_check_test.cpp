// The checker on real games: the demo games built by the build give nothing, and a game with one
// mistake gives exactly that one finding, at its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/check/game_check.h"
#include "tests/support/game_fixture.h"

namespace {

// Gives the findings in the checker's own text form, so that a failed count shows what was
// reported; the module test also compares it with the empty string to prove there are no findings.
std::string describe(const std::vector<Finding>& findings) { return findingsAsText(findings); }

TEST(GameCheck, TheDemoGamesHaveNoFindings) {
  for (const char* game : {"demo/game", "demo/game-packed"}) {
    std::vector<Finding> findings = checkGame(std::filesystem::path(NVQ_BINARY_DIR) / game);
    EXPECT_TRUE(findings.empty()) << game << ":\n" << describe(findings);
  }
}

// One row of the table below: the scenario to write and the single finding it must produce. The
// two defaulted fields stand last so that most rows can leave them out.
struct MistakeCase {
  const char* what;
  std::string start;  // START.TXT, UTF-8, converted to Shift-JIS unless `rawStart`
  std::string file;
  // Counted from 1 over the whole file, the opening lines included.
  int line;
  FindingLevel level;
  // Only has to occur somewhere in the finding's text, so the rest of the wording may change
  // freely.
  std::string textPart;
  // Set for the encoding cases, whose exact bytes are the mistake: converting them to Shift-JIS
  // would remove or alter what the checker has to see.
  bool rawStart = false;
  std::string other = "";  // OTHER.TXT, when the case needs a second file
};

// Every case starts from a clean scenario and changes one thing.
const std::string kHead = "<MSGOPEN>\n<SET SEEN=1>\n";

std::vector<MistakeCase> mistakeCases() {
  return {
      {"misspelled tag", kHead + "text<P>\n<BAKGROUND SRC=\"BG.BMP\">\n", "MES/START.TXT", 4, FindingLevel::Error,
       "unknown tag BAKGROUND (did you mean BACKGROUND?)"},
      {"attribute the tag does not take", kHead + "<BACKGROUND SCR=\"BG.BMP\">\n", "MES/START.TXT", 3,
       FindingLevel::Error, "BACKGROUND does not take SCR="},
      {"missing image", kHead + "<BACKGROUND SRC=\"BG.BMP\">\n<CHAR SRC=\"AOI.GRD\">\n", "MES/START.TXT", 4,
       FindingLevel::Error, "the picture AOI.GRD is missing"},
      {"missing sound", kHead + "<PLAY FILE=\"BGM.WAV\" LOOP>\n", "MES/START.TXT", 3, FindingLevel::Error,
       "the sound BGM.WAV is missing"},
      {"missing voice", kHead + "<TALK SRC=\"V001.WAV\">\n", "MES/START.TXT", 3, FindingLevel::Error,
       "the voice V001.WAV is missing"},
      {"missing video", kHead + "<PLAY FILE=\"OPENING.MPG\">\n", "MES/START.TXT", 3, FindingLevel::Error,
       "the video OPENING.MPG is missing"},
      {"jump to a missing label", kHead + "<A NAME=\"TOP\">\n<A HREF=\"#TOPP\">\n", "MES/START.TXT", 4,
       FindingLevel::Error, "the label TOPP is not in this file"},
      {"call to a label missing in another file", kHead + "<A SUB=\"OTHER.TXT#SUBB\" NAME=\"BACK\">\n",
       "MES/START.TXT", 3, FindingLevel::Error, "the label SUBB is not in MES/OTHER.TXT", false,
       "<A NAME=\"SUB\">\n<RETURN>\n"},
      {"subroutine call without its label", kHead + "<A NAME=\"SUB\">\n<A SUB=\"#SUB\">\n", "MES/START.TXT", 4,
       FindingLevel::Error, "a subroutine call needs NAME="},
      {"subroutine call whose label is not last", kHead + "<A NAME=\"SUB\">\n<A NAME=\"BACK\" SUB=\"#SUB\">\n",
       "MES/START.TXT", 4, FindingLevel::Error, "NAME= must be the last attribute"},
      {"label without quotes", kHead + "<A NAME=TOP>\n", "MES/START.TXT", 3, FindingLevel::Error,
       "a label is written in double quotes"},
      {"jump to a missing file", kHead + "<A HREF=\"CHAPTER9.TXT\">\n", "MES/START.TXT", 3, FindingLevel::Error,
       "the scenario CHAPTER9.TXT is missing"},
      {"button to a missing label", kHead + "<BUTTON DRAW=0,0,10,10 HREF=\"#GO\">\n", "MES/START.TXT", 3,
       FindingLevel::Error, "the label GO is not in this file"},
      {"interrupt to a missing label", kHead + "<ON LBUTTONDOWN=\"#GO\">\n<ON LBUTTONDOWN=\"\">\n", "MES/START.TXT", 3,
       FindingLevel::Error, "the label GO is not in this file"},
      {"IF without ENDIF", kHead + "<IF SEEN==1>\nyes<P>\n<ELSE>\nno<P>\n", "MES/START.TXT", 3, FindingLevel::Error,
       "IF without ENDIF"},
      {"IF inside an IF", kHead + "<IF SEEN==1>\n<IF SEEN==2>\n<ENDIF>\n", "MES/START.TXT", 4,
       FindingLevel::Error, "IF inside an open IF block"},
      {"ELSE without IF", kHead + "<ELSE>\n", "MES/START.TXT", 3, FindingLevel::Warning, "ELSE without an open IF block"},
      {"single = in a condition", kHead + "<IF SEEN=1>\n<ENDIF>\n", "MES/START.TXT", 3, FindingLevel::Warning,
       "equality is written =="},
      {"unclosed quote", kHead + "<SET NAME=\"AOI>\ntext<P>\n<SET OTHER=\"B\">\n", "MES/START.TXT", 3,
       FindingLevel::Error, "a quote that is not closed"},
      {"tag not closed on its line", kHead + "<BACKGROUND SRC=\"#000000\"\ntext<P>\n", "MES/START.TXT", 3,
       FindingLevel::Error, "is not closed on its line"},
      {"tag never closed", kHead + "text<P>\n<BR", "MES/START.TXT", 4, FindingLevel::Error, "a tag without its closing"},
      {"variable read but never set", kHead + "<IF SEEN==1>\n<? SCORE>\n<ENDIF>\n", "MES/START.TXT", 4,
       FindingLevel::Warning, "the variable SCORE is read but never set"},
      {"UTF-8 file without the mark", "<MSGOPEN>\n<P>\n\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF<P>\n",
       "MES/START.TXT", 3, FindingLevel::Error, "UTF-8 without the byte order mark", true},
      {"UTF-8 character without a Shift-JIS form", "\xEF\xBB\xBF<MSGOPEN>\n<P>\nhi \xF0\x9F\x98\x80<P>\n",
       "MES/START.TXT", 3, FindingLevel::Error, "no Shift-JIS form", true},
      {"byte that is no Shift-JIS", "<MSGOPEN>\n<P>\nbad \xFF byte<P>\n", "MES/START.TXT", 3, FindingLevel::Error,
       "not Shift-JIS", true},
      {"page of too many lines for its window", kHead + "one<BR>\ntwo<BR>\nthree<BR>\nfour<BR>\nfive<P>\n",
       "MES/START.TXT", 6, FindingLevel::Warning, "the page does not fit in the message window"},
      {"text run that wraps below the window", kHead + "first<P>\n" + std::string(100, 'a') + "<P>\n",
       "MES/START.TXT", 4, FindingLevel::Warning, "the page does not fit in the message window"},
      {"choice of more rows than its window holds",
       kHead + "<SELECT ALT1=\"a\" ALT2=\"b\" ALT3=\"c\" ALT4=\"d\" RES=CHOSEN>\n<? CHOSEN>\n", "MES/START.TXT", 3,
       FindingLevel::Warning, "the choice's 4 rows do not fit in the message window: it holds 3"},
      {"SET without a value", kHead + "<SET SEEN>\n", "MES/START.TXT", 3, FindingLevel::Error, "is written NAME=value"},
      {"tag without attributes given one", kHead + "<BR NOW>\n", "MES/START.TXT", 3, FindingLevel::Error,
       "BR takes no attributes"},
  };
}

// Builds a fresh game for each row, so nothing written for one case can affect the next.
TEST(GameCheck, AGameWithOneMistakeGivesOneFindingAtItsLine) {
  for (const MistakeCase& mistake : mistakeCases()) {
    GameFixture game;
    // The picture is a single zero byte: the cases need BG.BMP to be present, not to be a real
    // image. Without it, the rows that name it correctly would gain a second finding.
    game.ini("START.TXT").extensionSettings().file("GRD/BG.BMP", {0});
    if (mistake.rawStart)
      game.file("MES/START.TXT", bytesOf(mistake.start));
    else
      game.scenario("START.TXT", mistake.start);
    // An empty string means the case has no second scenario, and then no OTHER.TXT is written.
    if (!mistake.other.empty()) game.scenario("OTHER.TXT", mistake.other);
    std::vector<Finding> findings = checkGame(game.dir());
    // This must stop the test, because the next line takes the first element. It also ends the
    // loop, so later cases do not run after a wrong count, while the checks below let the loop go
    // on.
    ASSERT_EQ(findings.size(), 1u) << mistake.what << ":\n" << describe(findings);
    const Finding& f = findings[0];
    EXPECT_EQ(f.file, mistake.file) << mistake.what;
    EXPECT_EQ(f.line, mistake.line) << mistake.what << ": " << f.text;
    EXPECT_EQ(f.level, mistake.level) << mistake.what;
    EXPECT_NE(f.text.find(mistake.textPart), std::string::npos) << mistake.what << ": " << f.text;
  }
}

// The jump to END in the second scenario and the picture BG.BMP must both be found among the
// package's entries; CG.BMP is the one name that has no entry, so it is the one finding.
TEST(GameCheck, APackedGameIsCheckedFromItsPackage) {
  GameFixture game;
  game.ini("START.TXT", true, "Data=DATA.PAK")
      .package("DATA.PAK", {{"START.TXT", bytesOf("<MSGOPEN>\r\ntext<P>\r\n<BACKGROUND SRC=\"BG.BMP\">\r\n"
                                                   "<A HREF=\"SECOND.TXT#END\">\r\n")},
                            {"SECOND.TXT", bytesOf("<A NAME=\"END\">\r\n<BGLOAD NO=1 SRC=\"CG.BMP\">\r\n")},
                            {"BG.BMP", {0}},
                            {"NVQEX.INI", bytesOf("TITLE=\"Test\"\r\nSCREENSIZE=640,480\r\n")}});
  std::vector<Finding> findings = checkGame(game.dir());
  ASSERT_EQ(findings.size(), 1u) << describe(findings);
  EXPECT_EQ(findings[0].file, "SECOND.TXT");
  EXPECT_EQ(findings[0].line, 2);
  EXPECT_NE(findings[0].text.find("CG.BMP"), std::string::npos);
}

TEST(GameCheck, AMissingStartScenarioIsFoundOnItsLineOfTheInitialisationFile) {
  GameFixture game;
  game.ini("START.TXT", false, "Select=TITLE.TXT").extensionSettings().scenario("START.TXT", "<MSGOPEN>\n");
  std::vector<Finding> findings = checkGame(game.dir());
  ASSERT_EQ(findings.size(), 1u) << describe(findings);
  EXPECT_EQ(findings[0].file, "nvq.ini");
  EXPECT_EQ(findings[0].line, 3);
  EXPECT_NE(findings[0].text.find("TITLE.TXT"), std::string::npos);
}

TEST(GameCheck, AGameThatCannotStartIsAnError) {
  GameFixture game;  // no nvq.ini
  std::vector<Finding> findings = checkGame(game.dir());
  // The number of findings is left open here; the list just must not be empty, as its first
  // element is read below.
  ASSERT_FALSE(findings.empty());
  EXPECT_TRUE(hasErrors(findings));
  EXPECT_EQ(findings[0].file, "nvq.ini");
}

// B.TXT must come before START.TXT although the game starts with the latter. The invented names
// resemble no real tag closely enough to earn a suggestion, so the expected lines end after the
// name. Comparing the whole text checks order, columns and wording at once.
TEST(GameCheck, ReportsOfEveryFileComeSortedByFileAndLine) {
  GameFixture game;
  game.ini("START.TXT").extensionSettings();
  game.scenario("START.TXT", "<XYZZYQ>\n<A HREF=\"B.TXT\">\n<QWERTYU>\n");
  game.scenario("B.TXT", "\n<ZZZZZZZ>\n");
  std::vector<Finding> findings = checkGame(game.dir());
  ASSERT_EQ(findings.size(), 3u) << describe(findings);
  EXPECT_EQ(findingsAsText(findings),
            "MES/B.TXT:2:2: error: unknown tag ZZZZZZZ\n"
            "MES/START.TXT:1:2: error: unknown tag XYZZYQ\n"
            "MES/START.TXT:3:2: error: unknown tag QWERTYU\n");
}

}  // namespace

namespace {

// The page check lays the text out as the window would: a smaller font or an earlier page end
// makes the same five lines fit.
TEST(GameCheck, ThePageCheckFollowsTheFontAndThePageEnds) {
  const std::string lines = "one<BR>\ntwo<BR>\nthree<BR>\nfour<BR>\nfive<P>\n";
  // The first page keeps its five rows but sets a smaller font; the second keeps the font and ends
  // a page after "two", leaving pages of two and three rows.
  for (const std::string& page : {"<FONT SIZE=16>\n" + lines, std::string("one<BR>\ntwo<P>\nthree<BR>\nfour<BR>\nfive<P>\n")}) {
    GameFixture game;
    GameFixture::simple(game, "<MSGOPEN>\n" + page);
    EXPECT_EQ(findingsAsText(checkGame(game.dir())), "") << page;
  }
  // The same five rows with neither change must still be reported; otherwise the loop above would
  // also pass with a checker that never measures a page.
  GameFixture game;
  GameFixture::simple(game, "<MSGOPEN>\n" + lines);
  EXPECT_NE(findingsAsText(checkGame(game.dir())), "");
}

}  // namespace

namespace {

// The tags of the game's extension module count as known only in a game that names a module.
TEST(GameCheck, ModuleTagsAreKnownWhenTheGameNamesAModule) {
  // The label GO is defined, so the jump in SETCHAR is sound in both games, and SEL is read
  // without any SET in the scenario.
  const std::string scenario = "<SETMAP SRC=\"MAP.BMP\">\n<SETCHAR POINT=1 CHAR=2 HREF=\"#GO\">\n<CHECKSCORE>\n"
                               "<A NAME=\"GO\">\n<? SEL>\n";
  GameFixture plain;
  GameFixture::simple(plain, scenario);
  std::vector<Finding> findings = checkGame(plain.dir());
  ASSERT_EQ(findings.size(), 4u) << describe(findings);  // three unknown tags and SEL never set
  EXPECT_NE(findings[0].text.find("unknown tag SETMAP"), std::string::npos) << findings[0].text;

  GameFixture withModule;
  // The same scenario in a game whose settings name a module under RESOURCE: its three tags become
  // known and reading SEL is no longer reported. MAP.BMP is supplied for the SRC of SETMAP.
  withModule.ini("START.TXT")
      .extensionSettings("TITLE=\"Test\"\nRESOURCE=\"NVQ_LYRE.SO\"\nSCREENSIZE=640,480\nMSGWND=0\n")
      .file("GRD/MAP.BMP", {0})
      .scenario("START.TXT", scenario);
  EXPECT_EQ(describe(checkGame(withModule.dir())), "");
}

}  // namespace
