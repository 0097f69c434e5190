// Cursors cut from the parts sheet: the transparent colour becomes clear and the marker block's
// last lit pixel is the hotspot.
#include <gtest/gtest.h>

#include "engine/graphics/picture.h"
#include "engine/shell/cursors.h"

namespace {

void paint(Picture& sheet, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
  uint8_t* p = sheet.pixelAt(x, y);
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

TEST(Cursors, TheBuiltInCursorIsCutWithItsClearPartsAndHotspot) {
  Picture sheet;
  ASSERT_GT(sheet.create(640, 480, 0), 0);
  sheet.fill(nullptr, 0xFF00FF);  // the transparent colour, as the pixel at 0, 0 gives it
  for (int y = 200; y < 232; ++y)
    for (int x = 160; x < 192; ++x) paint(sheet, x, y, 0xFF, 0, 0xFF);
  paint(sheet, 160 + 2, 200 + 3, 10, 20, 30);  // one drawn pixel
  for (int y = 240; y < 272; ++y)
    for (int x = 160; x < 192; ++x) paint(sheet, x, y, 0, 0, 0);
  paint(sheet, 160 + 10, 240 + 1, 255, 255, 255);
  paint(sheet, 160 + 3, 240 + 7, 255, 255, 255);  // the last lit pixel, row by row
  std::vector<CursorImage> cursors = buildCursors(sheet, false);
  ASSERT_EQ(cursors.size(), 1u);
  const CursorImage& c = cursors[0];
  EXPECT_EQ(c.hotX, 3);
  EXPECT_EQ(c.hotY, 7);
  const uint8_t* drawn = &c.bgra[(3 * 32 + 2) * 4];
  EXPECT_EQ(std::vector<uint8_t>(drawn, drawn + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
  EXPECT_EQ(c.bgra[3], 0);  // the transparent colour is clear

  // The skinned window's 4 rows of 16 frames need a sheet that holds them all.
  EXPECT_EQ(buildCursors(sheet, true).size(), 64u);
  Picture small;
  ASSERT_GT(small.create(100, 100, 0), 0);
  EXPECT_TRUE(buildCursors(small, false).empty());
  EXPECT_TRUE(buildCursors(small, true).empty());
}

}  // namespace
