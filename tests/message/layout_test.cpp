// Line layout on the fixed grid: advances, wrapping at the right limit, the three character lists
// and the pieces a page redraw replays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/text_layout.h"
#include "tests/support/game_fixture.h"

namespace {

// Fixes the font size at 26, so a line is 26 high, a one-byte character 12 wide and a two-byte one
// 24.
LineFrame frame(int32_t limit, int32_t height = 103) {
  LineFrame f;
  f.fontSize = 26;
  f.rightLimit = limit;
  f.areaHeight = height;
  return f;
}

// Places every character of the UTF-8 text and returns where each went.
std::vector<RunPlace> placeAll(TextCursor& c, const std::string& utf8Text, const LineFrame& f, const BreakLists& l) {
  std::string text = sjis(utf8Text);
  std::vector<RunPlace> out;
  for (const char* p = text.c_str(); *p;) {
    // Steps by whole characters, so the second byte of a two-byte character is never taken for a
    // character of its own.
    int n = characterLength(p);
    // A break made ahead of a character is recorded as a place at (-1, -1), which lets tests tell
    // it from a wrap made by placeRun().
    if (breakBeforeCharacter(c, p, n, f, l)) out.push_back({-1, -1, false});
    out.push_back(placeRun(c, p, n, f, l));
    p += n;
  }
  return out;
}

TEST(TextLayout, OneByteCharactersAdvanceTwelveAndTwoByteOnesTwentyFourAtSize26) {
  TextCursor c;
  // One byte takes 26 / 2 - 1 = 12 and two bytes 24, so the starts are 0, 24 and 36 and the cursor
  // ends at 60.
  auto places = placeAll(c, "あaい", frame(1000), {});
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].x, 0);
  EXPECT_EQ(places[1].x, 24);
  EXPECT_EQ(places[2].x, 36);
  EXPECT_EQ(c.x, 60);
  EXPECT_EQ(runWidth(1, 20), 9) << "one byte is font size / 2 - 1";
}

TEST(TextLayout, ARunThatWouldCrossTheRightLimitStartsTheNextLineAtTheIndent) {
  TextCursor c;
  c.indent = 10;
  // 90 + 24 = 114 passes the limit of 110, so the run moves down. In the second case 86 + 24 is
  // exactly 110 and stays.
  c.x = 90;
  RunPlace p = placeRun(c, sjis("あ").c_str(), 2, frame(110), {});
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 26);
  EXPECT_FALSE(p.overflow) << "26 + 52 still fits a height of 103";
  // Exactly reaching the limit stays on the line.
  TextCursor d;
  d.x = 86;
  EXPECT_EQ(placeRun(d, sjis("あ").c_str(), 2, frame(110), {}).y, 0);
}

TEST(TextLayout, WrappingBelowTheLastLineThatFitsReportsOverflow) {
  TextCursor c;
  // 100 + 12 passes the limit of 100, so y goes from 52 to 78. The check wants two font heights
  // below that, and 78 + 52 = 130 exceeds 103.
  c.x = 100;
  c.y = 52;
  EXPECT_TRUE(placeRun(c, "a", 1, frame(100), {}).overflow) << "103 < 78 + 52";
}

TEST(TextLayout, AfterAnOpeningMarkWrappedLinesLineUpBehindIt) {
  BreakLists lists;
  lists.talkStart = sjis("「『");
  TextCursor c;
  c.x = 48;
  // "「" at 48 moves the indent to 72; the wrapped character lands there.
  auto places = placeAll(c, "「ああああ", frame(150), lists);
  EXPECT_EQ(c.indent, 72);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[4].y, 26);
  EXPECT_EQ(places[4].x, 72);
}

// An opening mark so near the right limit that the indent behind it leaves no room for one more
// character: wrapped lines start at the left again instead of one character to a line.
TEST(TextLayout, AnIndentThatLeavesNoRoomIsDropped) {
  BreakLists lists;
  lists.talkStart = sjis("「");
  TextCursor c;
  c.x = 110;
  auto places = placeAll(c, "「ああああ", frame(150), lists);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[0].x, 110);
  EXPECT_EQ(places[1].y, 26);
  EXPECT_EQ(places[1].x, 0) << "the indent of 134 leaves no room below a limit of 150";
  EXPECT_EQ(places[4].y, 26) << "the next characters follow on the same line";
  EXPECT_EQ(c.indent, 0);
  EXPECT_FALSE(places[4].overflow);
}

TEST(TextLayout, ListsMatchOnlyAtEvenOffsets) {
  // "ア" is 83 41 and "。" is 81 42: "A" (41) and "B" (42) occur, but only at odd offsets.
  std::string list = sjis("ア。");
  // Matches at offset 2, the start of the second character. Offsets are counted in bytes for
  // one-byte characters too, so "X" at 1 and 3 in "aXbX" doesn't count.
  EXPECT_TRUE(listHolds(list, sjis("。").c_str(), 2));
  EXPECT_FALSE(listHolds(list, "A", 1));
  EXPECT_FALSE(listHolds(list, "B", 1));
  EXPECT_FALSE(listHolds("aXbX", "X", 1));
  EXPECT_TRUE(listHolds("aXXb", "X", 1)) << "the second occurrence sits at offset 2";
}

TEST(TextLayout, NearlyFullLinesHonourTheHeadAndFutaLists) {
  BreakLists lists;
  lists.noLineHead = sjis("。");
  lists.noLineFuta = sjis("（");
  // Four characters end at 96 and a fifth would just fit, as 96 + 24 = 120. Its move to the next
  // line therefore comes from the lists and not from the width.
  LineFrame f = frame(120);
  struct Case {
    const char* text;
    int32_t lastX, lastY;
    bool brokeBefore;
  } cases[] = {
      // 72 + 3 × 24 > 120 sets the flag after the fourth character; "。" then breaks first.
      {"ああああ。", 0, 26, true},
      {"ああああ（", 0, 26, false},
      {"あああい", 72, 0, false},
  };
  // The head list breaks through breakBeforeCharacter() and leaves a marker; the futa list wraps
  // inside placeRun() and leaves none. In the last case 48 + 3 × 24 is only 120, so the flag stays
  // down.
  for (const Case& k : cases) {
    TextCursor c;
    auto places = placeAll(c, k.text, f, lists);
    bool broke = false;
    for (const RunPlace& p : places) broke = broke || p.x == -1;
    EXPECT_EQ(places.back().x, k.lastX) << k.text;
    EXPECT_EQ(places.back().y, k.lastY) << k.text;
    EXPECT_EQ(broke, k.brokeBefore) << k.text;
  }
}

TEST(TextLayout, APageTextFallsIntoCharactersBreaksLocatesAndFonts) {
  std::string text = "<FONT SIZE=26 COLOR=\"#FFFFFF\">" + sjis("あ") + "b<BR><LOCATE GX=5><SELECT X><X";
  const char* p = text.c_str();
  std::vector<std::pair<PagePiece::Kind, std::string>> got;
  // Each call moves p past the piece it returns. The unclosed "<X" gives End, which stops the loop
  // before the end of the string.
  for (PagePiece piece = nextPagePiece(p); piece.kind != PagePiece::End; piece = nextPagePiece(p))
    got.emplace_back(piece.kind, std::string(piece.text));
  std::vector<std::pair<PagePiece::Kind, std::string>> want = {
      {PagePiece::Font, "FONT SIZE=26 COLOR=\"#FFFFFF\""},
      {PagePiece::Character, sjis("あ")},
      {PagePiece::Character, "b"},
      {PagePiece::Break, "BR"},
      {PagePiece::Locate, "LOCATE GX=5"},
  };
  EXPECT_EQ(got, want) << "other tags are passed over and an unclosed one ends the page";
}

}  // namespace
