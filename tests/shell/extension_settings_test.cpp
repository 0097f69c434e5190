// The extension settings file's line rules: which key a line gives, where reading stops, and the
// values that are kept only once or only in their proper form. The texts are already folded, as
// start-up hands them over.
#include "engine/shell/extension_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ExtensionSettings parsed(const std::string& text) {
  ExtensionSettings settings;
  parseExtensionSettings(text.c_str(), settings);
  return settings;
}

TEST(ExtensionSettings, ReadingStopsAtAnEmptyLineALongLineOrALastLineWithoutItsEnd) {
  const std::string longLine = "TITLE=\"" + std::string(250, 'A') + "\"\r\n";  // 259 bytes with its end
  struct Case {
    const char* what;
    std::string text;
    std::string title, key;
  } cases[] = {
      {"every line", "TITLE=\"T\"\r\nKEY=\"\\K\"\r\n", "T", "Software\\K"},
      {"bare line feeds", "TITLE=\"T\"\nKEY=\"\\K\"\n", "T", "Software\\K"},
      {"an empty line", "TITLE=\"T\"\r\n\r\nKEY=\"\\K\"\r\n", "T", ""},
      {"a last line without its end", "TITLE=\"T\"\r\nKEY=\"\\K\"", "T", ""},
      {"a line of 256 bytes", longLine + "KEY=\"\\K\"\r\n", "", ""},
  };
  for (const Case& c : cases) {
    ExtensionSettings s = parsed(c.text);
    EXPECT_EQ(s.title, c.title) << c.what;
    EXPECT_EQ(s.registryKey, c.key) << c.what;
  }
}

TEST(ExtensionSettings, AFinishingKeyEndsItsLineAndHelpAndIconDoNot) {
  // TITLE= finishes the line: the screen size behind it is not read.
  ExtensionSettings titled = parsed("TITLE=\"T\" SCREENSIZE=800,600\r\n");
  EXPECT_EQ(titled.title, "T");
  EXPECT_FALSE(titled.screenSizeGiven);
  // HELP= and ICON= both count on one line, and the line goes on to the later keys.
  ExtensionSettings both = parsed("HELP=\"MANUAL.HTM\" ICON=\"GAME.ICO\" SCREENSIZE=800,600\r\n");
  EXPECT_EQ(both.help, "MANUAL.HTM");
  EXPECT_EQ(both.icon, "GAME.ICO");
  EXPECT_TRUE(both.screenSizeGiven);
  EXPECT_EQ(both.screenWidth, 800);
  EXPECT_EQ(both.screenHeight, 600);
  // The last four keys are all read on one line.
  ExtensionSettings lists = parsed("NOLINEHEAD=\"A\" NOLINEFUTA=\"B\" TALKSTARTCHAR=\"C\" CANRUNFROMCD=65537\r\n");
  EXPECT_EQ(lists.noLineHead, "A");
  EXPECT_EQ(lists.noLineFuta, "B");
  EXPECT_EQ(lists.talkStartChar, "C");
  EXPECT_EQ(lists.canRunFromCd, 1) << "its low 16 bits";
}

TEST(ExtensionSettings, ValuesKeptOnceOrOnlyInTheirForm) {
  ExtensionSettings s = parsed("KEY=\"\\FIRST\"\r\nKEY=\"\\SECOND\"\r\nCDNAME=\"DISC1\"\r\nCDNAME=\"DISC2\"\r\n"
                               "TITLE=\"OLD\"\r\nTITLE=\"NEW\"\r\nSCREENSIZE=1024\r\nMSGWND=1\r\n");
  EXPECT_EQ(s.registryKey, "Software\\FIRST");
  EXPECT_EQ(s.cdName, "DISC1");
  EXPECT_EQ(s.title, "NEW");
  EXPECT_FALSE(s.screenSizeGiven) << "a size without its comma";
  EXPECT_EQ(s.messageWindowKind, 1);

  struct Mode {
    const char* line;
    int32_t fullScreen;
  } modes[] = {{"", 1}, {"FULLSCREENMODE=1\r\n", 1}, {"FULLSCREENMODE=0\r\n", 0}, {"FULLSCREENMODE=2\r\n", 0}};
  for (const Mode& m : modes) EXPECT_EQ(parsed(std::string("TITLE=\"T\"\r\n") + m.line).fullScreenMode, m.fullScreen) << m.line;
  EXPECT_EQ(parsed("TITLE=\"T\"\r\n").messageWindowKind, -1) << "MSGWND= absent";
}

}  // namespace
