// The project's parts sheet: it survives its own file formats exactly, and its cursor markers and
// click-mark frames are where the window and the cursor builder look.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/image_loader.h"
#include "engine/scene/message_window_layout.h"
#include "tools/parts_sheet/parts_sheet.h"

namespace {

bool samePixels(const Picture& a, const Picture& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int32_t y = 0; y < a.height(); ++y)
    if (std::memcmp(a.pixelAt(0, y), b.pixelAt(0, y), static_cast<size_t>(3 * a.width())) != 0) return false;
  return true;
}

TEST(PartsSheet, BothSheetsReadBackExactlyFromTheirFiles) {
  for (SheetLayout layout : {SheetLayout::Builtin, SheetLayout::Skinned}) {
    Picture sheet, pdt, bmp;
    ASSERT_TRUE(drawPartsSheet(sheet, layout));
    std::vector<uint8_t> p = encodePdt10(sheet), b = encodeBmp(sheet);
    ASSERT_EQ(decodePdt10(pdt, p.data(), p.size()), 1);
    ASSERT_EQ(decodeBmp(bmp, b.data(), b.size()), 1);
    EXPECT_TRUE(samePixels(sheet, pdt)) << "black survives the PDT10 reader's keep rule";
    EXPECT_TRUE(samePixels(sheet, bmp));
    EXPECT_LT(p.size(), b.size() / 4) << "runs are written as back-references";
  }
}

TEST(PartsSheet, AnAlphaPlaneSurvivesThePdt10Writer) {
  Picture a, back;
  a.create(37, 5, 0);
  a.allocAlpha();
  for (int32_t i = 0; i < 37 * 5; ++i) a.alpha()[i] = static_cast<uint8_t>(i < 100 ? 0 : i * 7);
  std::vector<uint8_t> file = encodePdt10(a);
  ASSERT_EQ(decodePdt10(back, file.data(), file.size()), 1);
  ASSERT_TRUE(back.hasAlpha());
  EXPECT_EQ(std::memcmp(a.alpha(), back.alpha(), 37 * 5), 0);
}

TEST(PartsSheet, CursorMarkersPointAtTheArrowTip) {
  Picture sheet;
  ASSERT_TRUE(drawPartsSheet(sheet, SheetLayout::Builtin));
  using namespace partsLayout;
  // The hotspot is the last non-black pixel of the marker block, scanned row by row.
  int32_t hx = -1, hy = -1;
  for (int32_t y = 0; y < cursorSize; ++y)
    for (int32_t x = 0; x < cursorSize; ++x) {
      const uint8_t* p = sheet.pixelAt(cursorX + x, cursorMarkerY + y);
      if (p[0] | p[1] | p[2]) hx = x, hy = y;
    }
  EXPECT_EQ(hx, 1);
  EXPECT_EQ(hy, 1);
  const uint8_t* tip = sheet.pixelAt(cursorX + 1, cursorY + 1);
  const uint8_t* key = sheet.pixelAt(0, 0);
  EXPECT_NE(std::memcmp(tip, key, 3), 0) << "the arrow is drawn at its hotspot";
}

}  // namespace
