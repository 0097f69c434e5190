#include "platform/window_magnifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using platform::FrameBox;
using platform::MagnifiedArea;
using platform::WindowMagnifier;

namespace {

// A frame whose every pixel tells where it is: blue the column, green the row.
struct Frame {
  int width, height;
  std::vector<uint8_t> bytes;
  Frame(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &bytes[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(y);
        p[2] = 7;
      }
  }
  uint32_t xrgb(int x, int y) const {
    const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 3];
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
};

constexpr uint32_t kUntouched = 0xDEADBEEF;

}  // namespace

// Every output pixel of the panel shows the game pixel the inverse mapping names, whole game
// pixels are squares of the factor times the picture's scale, the panel sits on the bottom of
// the picture, and nothing outside it is drawn.
TEST(WindowMagnifier, DrawsTheAreaAsWholePixelSquaresAlongTheBottomOfThePicture) {
  struct Case {
    const char* name;
    FrameBox view;
    int outW, outH;
    MagnifiedArea area;
    int pointerX;
    int pixel;  // expected output pixels per game pixel
  } cases[] = {
      {"unscaled, fits, centred under the area", {0, 0, 200, 100}, 200, 100, {60, 80, 40, 16, 2}, 0, 2},
      {"twice scaled picture with a strip above", {0, 24, 400, 200}, 400, 224, {60, 80, 40, 16, 3}, 0, 6},
      {"letterboxed: the bars take part of a wide panel", {100, 0, 200, 100}, 400, 100, {10, 90, 180, 10, 2}, 0, 2},
      {"wider than the output, pointer at the left", {0, 0, 200, 100}, 200, 100, {10, 80, 180, 18, 2}, 0, 2},
      {"wider than the output, pointer at the right", {0, 0, 200, 100}, 200, 100, {10, 80, 180, 18, 2}, 199, 2},
      {"taller than the picture loses its top rows", {0, 0, 200, 100}, 200, 100, {50, 40, 50, 60, 2}, 0, 2},
      {"an area reaching past the frame is cut to it", {0, 0, 200, 100}, 200, 100, {150, 90, 80, 20, 2}, 0, 2},
  };
  const Frame frame(200, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowMagnifier magnifier;
    magnifier.configure(c.area, c.view, c.outW, frame.width, frame.height, c.pointerX);
    ASSERT_TRUE(magnifier.active());
    std::vector<uint32_t> out(static_cast<size_t>(c.outW) * c.outH, kUntouched);
    magnifier.draw(frame.bytes.data(), frame.width * 3, reinterpret_cast<uint8_t*>(out.data()), c.outW * 4);
    const platform::PixelRect& r = magnifier.shownRect();
    EXPECT_EQ(r.bottom, c.view.y + c.view.h);
    EXPECT_GE(r.top, c.view.y);
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, c.outW);
    for (int y = 0; y < c.outH; ++y)
      for (int x = 0; x < c.outW; ++x) {
        uint32_t got = out[static_cast<size_t>(y) * c.outW + x];
        int gx = 0, gy = 0;
        if (!magnifier.toGame(x, y, gx, gy)) {
          ASSERT_EQ(got, kUntouched) << x << "," << y;
          continue;
        }
        ASSERT_GE(gx, c.area.x);
        ASSERT_GE(gy, c.area.y);
        ASSERT_LT(gx, std::min(c.area.x + c.area.w, frame.width));
        ASSERT_LT(gy, std::min(c.area.y + c.area.h, frame.height));
        ASSERT_EQ(got, frame.xrgb(gx, gy)) << x << "," << y;
        // The next game pixel starts exactly `pixel` output pixels further on.
        int nx = 0, ny = 0;
        if (magnifier.toGame(x + c.pixel, y, nx, ny)) {
          ASSERT_EQ(nx, gx + 1);
        }
      }
    // The bottom row of the area is the bottom row of the picture; the last rows show it.
    int gx = 0, gy = 0;
    ASSERT_TRUE(magnifier.toGame(r.left, r.bottom - 1, gx, gy));
    EXPECT_EQ(gy, std::min(c.area.y + c.area.h, frame.height) - 1);
  }
}

// A panel that fits sits centred under the area; one that does not follows the pointer from the
// start of the lines (pointer at the left edge) to their end (at the right edge).
TEST(WindowMagnifier, AWidePanelIsPannedByThePointer) {
  const Frame frame(200, 100);
  const FrameBox view{0, 0, 200, 100};
  WindowMagnifier magnifier;
  int gx = 0, gy = 0;
  magnifier.configure({60, 80, 40, 16, 2}, view, 200, 200, 100, 0);
  EXPECT_EQ(magnifier.shownRect().left, 40);  // centre 80, 80 wide
  EXPECT_FALSE(magnifier.pans());

  magnifier.configure({10, 80, 180, 18, 2}, view, 200, 200, 100, 0);
  EXPECT_TRUE(magnifier.pans());
  ASSERT_TRUE(magnifier.toGame(0, 99, gx, gy));
  EXPECT_EQ(gx, 10);
  magnifier.configure({10, 80, 180, 18, 2}, view, 200, 200, 100, 199);
  ASSERT_TRUE(magnifier.toGame(199, 99, gx, gy));
  EXPECT_EQ(gx, 189);
  magnifier.configure({10, 80, 180, 18, 2}, view, 200, 200, 100, 100);
  ASSERT_TRUE(magnifier.toGame(100, 99, gx, gy));
  EXPECT_NEAR(gx, 100, 1);  // the middle of the lines under the middle of the window
}

// Off, an empty area or one wholly outside the frame draws nothing and maps no point.
TEST(WindowMagnifier, NothingIsShownWithoutAnArea) {
  const Frame frame(200, 100);
  const FrameBox view{0, 0, 200, 100};
  for (const MagnifiedArea& area : {MagnifiedArea{}, MagnifiedArea{10, 10, 50, 20, 0}, MagnifiedArea{10, 10, 0, 20, 2},
                                    MagnifiedArea{300, 10, 50, 20, 2}, MagnifiedArea{-80, 10, 50, 20, 2}}) {
    WindowMagnifier magnifier;
    magnifier.configure(area, view, 200, 200, 100, 0);
    EXPECT_FALSE(magnifier.active());
    std::vector<uint32_t> out(200 * 100, kUntouched);
    magnifier.draw(frame.bytes.data(), 600, reinterpret_cast<uint8_t*>(out.data()), 800);
    EXPECT_EQ(std::count(out.begin(), out.end(), kUntouched), 200 * 100);
    int gx = 0, gy = 0;
    EXPECT_FALSE(magnifier.toGame(100, 99, gx, gy));
  }
}

// The game's pointer moves (a choice, a glide) land on the place the panel shows: with the
// pointer put where toOutput says, the panel (panned by it) shows that game pixel under it.
TEST(WindowMagnifier, APointerPutOnAGamePixelFindsItInThePanel) {
  const FrameBox view{0, 0, 200, 100};
  for (const MagnifiedArea& area : {MagnifiedArea{60, 80, 40, 16, 2}, MagnifiedArea{10, 80, 180, 18, 2},
                                    MagnifiedArea{0, 70, 200, 30, 3}}) {
    for (int gx = area.x; gx < area.x + area.w; gx += 7) {
      WindowMagnifier magnifier;
      magnifier.configure(area, view, 200, 200, 100, 0);
      int ox = 0, oy = 0, x = 0, y = 0;
      ASSERT_TRUE(magnifier.toOutput(gx, area.y + area.h - 1, ox, oy));
      magnifier.configure(area, view, 200, 200, 100, ox);
      ASSERT_TRUE(magnifier.toGame(ox, oy, x, y));
      EXPECT_NEAR(x, gx, 1) << area.w;
      EXPECT_EQ(y, area.y + area.h - 1);
    }
    WindowMagnifier magnifier;
    magnifier.configure(area, view, 200, 200, 100, 0);
    int ox = 0, oy = 0;
    EXPECT_FALSE(magnifier.toOutput(area.x, area.y - 1, ox, oy)) << "above the area: not in the panel";
  }
}

// A panel too wide for the window, whose text lines are known, is folded instead of panned: each
// line is cut between characters into pieces that fit, stacked in reading order (line 1's
// start, line 1's end, line 2's start...), without the window's frame, and the columns a short
// piece leaves show the margin's ground. Pointer places map both ways.
TEST(WindowMagnifier, AWidePanelFoldsItsLinesBetweenCharactersInReadingOrder) {
  const Frame frame(200, 100);
  const FrameBox view{0, 0, 200, 100};
  // The window 10..190 × 80..98, its text from (14, 82): lines 8 high, characters 6 wide, at most
  // 172 wide and two lines high.
  const MagnifiedArea area{10, 80, 180, 18, 2, 14, 82, 8, 6, 172, 16};
  WindowMagnifier magnifier;
  magnifier.configure(area, view, 200, frame.width, frame.height, 0);
  ASSERT_TRUE(magnifier.active());
  EXPECT_TRUE(magnifier.folds());
  EXPECT_FALSE(magnifier.pans());
  const platform::PixelRect& r = magnifier.shownRect();
  EXPECT_EQ(r.bottom, 100);
  EXPECT_LE(r.right - r.left, 200);

  std::vector<uint32_t> out(200 * 100, kUntouched);
  magnifier.draw(frame.bytes.data(), frame.width * 3, reinterpret_cast<uint8_t*>(out.data()), 200 * 4);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      int gx = 0, gy = 0;
      uint32_t got = out[static_cast<size_t>(y) * 200 + x];
      if (!magnifier.toGame(x, y, gx, gy)) {
        ASSERT_EQ(got, kUntouched) << x << "," << y;
        continue;
      }
      ASSERT_EQ(got, frame.xrgb(gx, gy)) << x << "," << y;
      ASSERT_GE(gy, 82) << "the frame above the text is left out";
    }

  // Four pieces of 8 × 2 output rows each, from the top: where each starts in the game. The cut
  // at 110 is the text's start plus whole characters (14 + 16 × 6).
  struct Start {
    int x, y;
  } expected[] = {{11, 82}, {110, 82}, {11, 90}, {110, 90}};
  for (int piece = 0; piece < 4; ++piece) {
    int gx = 0, gy = 0;
    ASSERT_TRUE(magnifier.toGame(r.left, r.top + piece * 16, gx, gy)) << piece;
    EXPECT_EQ(gx, expected[piece].x) << piece;
    EXPECT_EQ(gy, expected[piece].y) << piece;
  }
  // The second piece is shorter (110..189): past its end the row shows the margin (column 13).
  int gx = 0, gy = 0;
  ASSERT_TRUE(magnifier.toGame(r.right - 1, r.top + 16, gx, gy));
  EXPECT_EQ(gx, 13);
  EXPECT_EQ(gy, 82);

  // A game pixel of the second line's end is pointed at in its piece, and found there again.
  int ox = 0, oy = 0;
  ASSERT_TRUE(magnifier.toOutput(150, 93, ox, oy));
  ASSERT_TRUE(magnifier.toGame(ox, oy, gx, gy));
  EXPECT_EQ(gx, 150);
  EXPECT_EQ(gy, 93);
  EXPECT_FALSE(magnifier.toOutput(150, 81, ox, oy)) << "the frame above the text is not shown";
}

// Glyphs and shadows reach past their line's band. A folded piece holds the rows its line's
// glyphs reach above and below the band, shows there what its own line inked, and shows the
// margin's ground where another line's glyph reaches into its rows; a pointer on a row two pieces
// hold is put into the piece of that row's own line.
TEST(WindowMagnifier, AFoldedPieceShowsItsOwnLinesGlyphsWholeAndNoneOfItsNeighbours) {
  const Frame frame(200, 160);  // tall enough for the whole panel
  const FrameBox view{0, 0, 200, 160};
  // The window 10..190 × 60..98, three lines 8 high from (14, 66); glyphs reach a row above
  // their line and two below it.
  MagnifiedArea area{10, 60, 180, 38, 2, 14, 66, 8, 6, 172, 24};
  area.inkAbove = 1;
  area.inkBelow = 2;
  auto ink = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(area.w) * area.h, uint8_t{0});
  auto mark = [&](int x, int y, uint8_t line) { (*ink)[static_cast<size_t>(y - area.y) * area.w + (x - area.x)] = line; };
  struct Ink {
    const char* what;
    int x, y, line;
  } inks[] = {
      {"line 1's accent above its band", 20, 65, 1},
      {"line 1's shadow in line 2's first row", 30, 74, 1},
      {"line 1's descender in line 2's second row", 32, 75, 1},
      {"line 2's tall glyph in line 1's last row", 40, 73, 2},
      {"line 2's shadow in line 3's first row", 50, 82, 2},
      {"line 3's accent in line 2's last row", 60, 81, 3},
  };
  for (const Ink& i : inks) mark(i.x, i.y, static_cast<uint8_t>(i.line));
  area.lineInk = ink;

  WindowMagnifier magnifier;
  magnifier.configure(area, view, 200, frame.width, frame.height, 0);
  ASSERT_TRUE(magnifier.folds());
  std::vector<uint32_t> out(200 * 160, kUntouched);
  magnifier.draw(frame.bytes.data(), frame.width * 3, reinterpret_cast<uint8_t*>(out.data()), 200 * 4);
  const platform::PixelRect& r = magnifier.shownRect();
  constexpr int kStep = 8 + 1 + 2, kPieces = 2, kStart = 11, kMarginColumn = 13;
  ASSERT_EQ(r.bottom - r.top, 3 * kPieces * kStep * 2) << "each piece holds 11 rows";
  // What the first piece of `line` shows at game pixel (x, y), y within its rows.
  auto shown = [&](int line, int x, int y) {
    const int rowInPiece = y - (66 + (line - 1) * 8 - 1);
    return out[static_cast<size_t>(r.top + ((line - 1) * kPieces * kStep + rowInPiece) * 2) * 200 + r.left +
               (x - kStart) * 2];
  };
  for (const Ink& i : inks) {
    SCOPED_TRACE(i.what);
    EXPECT_EQ(shown(i.line, i.x, i.y), frame.xrgb(i.x, i.y)) << "its own line shows it";
    for (int other = std::max(1, i.line - 1); other <= std::min(3, i.line + 1); ++other) {
      const int top = 66 + (other - 1) * 8 - 1;
      if (other == i.line || i.y < top || i.y >= top + kStep) continue;
      EXPECT_EQ(shown(other, i.x, i.y), frame.xrgb(kMarginColumn, i.y)) << "line " << other << " shows the ground";
    }
  }
  // Unmarked pixels of the rows a piece shares show the frame in both pieces.
  EXPECT_EQ(shown(1, 70, 74), frame.xrgb(70, 74));
  EXPECT_EQ(shown(2, 70, 74), frame.xrgb(70, 74));
  // The row above the window's text lies inside the window: the first piece shows it.
  EXPECT_EQ(shown(1, 70, 65), frame.xrgb(70, 65));

  // A row of line 2's band is pointed at in line 2's piece, wherever line 1's piece shows it too.
  for (int y : {74, 75, 81}) {
    int ox = 0, oy = 0, gx = 0, gy = 0;
    ASSERT_TRUE(magnifier.toOutput(70, y, ox, oy));
    EXPECT_EQ((oy - r.top) / (kPieces * kStep * 2), 1) << y;
    ASSERT_TRUE(magnifier.toGame(ox, oy, gx, gy));
    EXPECT_EQ(gx, 70);
    EXPECT_EQ(gy, y);
  }
}
