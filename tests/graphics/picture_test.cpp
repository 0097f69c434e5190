// Picture buffers and the whole-picture operations: create, release, alpha planes, fill, invert.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_limits.h"
#include "tests/graphics/picture_test_support.h"

namespace {

using gfx_test::Pixel;
using gfx_test::pixelOf;

// Checks how a picture's buffer is created, counted, filled and given back. Pixels are stored as
// blue, green, red in rows padded to four bytes, and colour arguments are written 0xRRGGBB.
// Creating again replaces the contents and drops the alpha plane, while a refused size leaves the
// picture empty. Pixel and alpha memory count towards one shared budget, so the budget test
// measures from what is already held and restores the old limit at the end.
TEST(PictureTest, NewPictureIsBlackWithRowsPaddedToFourBytes) {
  const struct {
    int32_t w, h, stride;
  } cases[] = {{1, 1, 4}, {5, 3, 16}, {4, 2, 12}, {7, 5, 24}, {800, 600, 2400}};
  for (const auto& c : cases) {
    Picture p;
    const int committed = p.create(c.w, c.h, 1);
    EXPECT_EQ(p.stride(), c.stride) << c.w;
    EXPECT_GE(committed, c.stride * c.h);
    EXPECT_EQ(committed % 4096, 0) << "whole pages";
    EXPECT_TRUE(p.valid());
    EXPECT_EQ(p.keepSize(), 1);
    EXPECT_EQ(p.byteSize(), c.stride * c.h);
    const auto bytes = gfx_test::bytesOf(p);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; })) << c.w;
    // The remainder keeps the column inside the row: width 1 tests column 0, wider pictures column
    // 2.
    EXPECT_EQ(p.pixelAt(2 % c.w, c.h - 1), p.pixels() + (c.h - 1) * c.stride + 3 * (2 % c.w));
  }
}

TEST(PictureTest, CreatingAgainAtTheSameSizeGivesABlackPicture) {
  Picture p;
  p.create(5, 3, 0);
  ASSERT_GT(p.allocAlphaOpaque(), 0);
  std::memset(p.pixels(), 0xAB, static_cast<size_t>(p.stride()) * 3);
  EXPECT_GT(p.create(5, 3, 0), 0);
  const auto bytes = gfx_test::bytesOf(p);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_FALSE(p.hasAlpha()) << "a created picture has no alpha plane";
}

TEST(PictureTest, EmptyAndRefusedSizesLeaveAnEmptyPicture) {
  // The last pair would need 60000 bytes for each of 20000 rows, 1.2 billion in all.
  for (auto size : {std::pair{0, 0}, std::pair{-1, 5}, std::pair{40000, 2}, std::pair{20000, 20000}}) {
    Picture p;
    // Starting from a real picture shows that a refused create also drops the old buffer, unlike a
    // failed PDT10 decode, which keeps it.
    p.create(4, 4, 0);
    EXPECT_EQ(p.create(size.first, size.second, 0), 0) << size.first;
    EXPECT_FALSE(p.valid());
    EXPECT_EQ(p.pixels(), nullptr);
    EXPECT_EQ(p.width(), 0);
    EXPECT_FALSE(pictureSizeAllowed(size.first, size.second));
  }
}

// Pixel and alpha memory of all pictures share one budget; what is released is given back.
TEST(PictureTest, AllPicturesTogetherStayWithinTheMemoryBudget) {
  const int64_t budget = pictureMemoryBudget();
  const int64_t held = pictureMemoryHeld();
  // Each picture takes a little over 3 MB in whole pages, so two leave about 1.5 MB: enough for
  // one alpha plane of 1 MB, but not for a second or for a third picture.
  setPictureMemoryBudget(held + 7'500'000);  // two pictures and one alpha plane
  {
    Picture a, b, c;
    const int aBytes = a.create(1000, 1000, 0);  // 3 MB each
    ASSERT_GT(aBytes, 0);
    ASSERT_GT(b.create(1000, 1000, 0), 0);
    EXPECT_EQ(pictureMemoryHeld(), held + 2 * aBytes);
    EXPECT_EQ(c.create(1000, 1000, 0), 0) << "a third would pass the budget";
    EXPECT_TRUE(takePictureMemoryRefusal());
    EXPECT_FALSE(takePictureMemoryRefusal()) << "told once";
    EXPECT_FALSE(c.valid());
    EXPECT_EQ(a.allocAlphaOpaque(), 1000000) << "1 MB of alpha still fits";
    EXPECT_EQ(b.allocAlpha(), 0) << "the next does not";
    // About 7 MB are in use here, so this passes only if the picture's own old memory is not
    // counted twice.
    EXPECT_GT(b.create(1000, 1000, 0), 0) << "made again at its size, a picture keeps its place";
    a.release();
    // Releasing returns the alpha plane along with the pixels, so only the second picture is still
    // counted.
    EXPECT_EQ(pictureMemoryHeld(), held + aBytes);
    EXPECT_GT(c.create(1000, 1000, 0), 0) << "released memory can be taken again";
  }
  EXPECT_EQ(pictureMemoryHeld(), held) << "destroyed pictures give everything back";
  setPictureMemoryBudget(budget);
}

TEST(PictureTest, ReleaseKeepsKeepSizeAndFreesAlpha) {
  Picture p;
  p.create(3, 3, 1);
  ASSERT_EQ(p.allocAlphaOpaque(), 9);
  EXPECT_TRUE(p.hasAlpha());
  EXPECT_EQ(*p.alphaAt(2, 2), 255);
  p.release();
  EXPECT_FALSE(p.valid());
  EXPECT_FALSE(p.hasAlpha());
  EXPECT_EQ(p.keepSize(), 1);
  // Starting at -1 shows that the zeros are written by the call.
  int32_t w = -1, h = -1;
  p.getSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(p.allocAlpha(), 0) << "no alpha plane without pixels";
}

TEST(PictureTest, FillClampsTheRectangleLikeTheLibraryAlways) {
  struct Case {
    BlitRect rect;
    // With x = -2 and width 3, columns 0 to 2 are filled, where plain clipping would leave only
    // column 0. At {4, 3, 10, 10} the size is cut to 2 by 2.
    int32_t x0, y0, x1, y1;  // filled area, exclusive ends
  };
  // A negative origin moves to 0 without shrinking the size; the size stops at the picture's edge.
  const Case cases[] = {{{1, 1, 2, 2}, 1, 1, 3, 3},   {{-2, 0, 3, 1}, 0, 0, 3, 1},  {{4, 3, 10, 10}, 4, 3, 6, 5},
                        {{0, -5, 1, 2}, 0, 0, 1, 2},  {{6, 0, 2, 2}, 0, 0, 0, 0},   {{0, 0, 0, 3}, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    Picture p;
    p.create(6, 5, 0);
    p.fill(&c.rect, 0x102030);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        const Pixel expected = in ? Pixel{0x30, 0x20, 0x10} : Pixel{0, 0, 0};
        ASSERT_EQ(pixelOf(p, x, y), expected)
            << c.rect.x << "," << c.rect.y << " at " << x << "," << y;
      }
    // Six pixels use 18 of the 20 bytes in a row, so the last byte is padding.
    EXPECT_EQ(p.pixels()[p.stride() - 1], 0) << "row padding stays untouched";
  }
  Picture whole;
  whole.create(3, 2, 0);
  whole.fill(nullptr, 0xFF0000);
  EXPECT_EQ(pixelOf(whole, 2, 1), (Pixel{0, 0, 0xFF}));
}

TEST(PictureTest, InvertTouchesOnlyTheMaskedChannels) {
  for (uint32_t mask = 0; mask < 8; ++mask) {
    Picture p;
    p.create(4, 4, 0);
    p.fill(nullptr, 0x0F5AA0);  // blue A0, green 5A, red 0F
    const BlitRect rect{1, 1, 2, 2};
    p.invert(&rect, mask);
    const Pixel plain{0xA0, 0x5A, 0x0F};
    // Mask bit 0 selects blue, bit 1 green and bit 2 red. A selected channel becomes 255 minus its
    // value, so A0 turns into 5F; mask 0 changes nothing.
    const Pixel inverted{static_cast<uint8_t>(mask & 1 ? 0x5F : 0xA0), static_cast<uint8_t>(mask & 2 ? 0xA5 : 0x5A),
                         static_cast<uint8_t>(mask & 4 ? 0xF0 : 0x0F)};
    EXPECT_EQ(pixelOf(p, 1, 1), inverted) << mask;
    EXPECT_EQ(pixelOf(p, 2, 2), inverted) << mask;
    // This pixel and the next lie just outside the rectangle, which covers columns and rows 1 and
    // 2.
    EXPECT_EQ(pixelOf(p, 3, 3), plain) << mask;
    EXPECT_EQ(pixelOf(p, 0, 1), plain) << mask;
  }
}

TEST(PictureTest, ClearZeroesTheWholeAllocation) {
  Picture p;
  // Noise first, since a newly created picture is already black and would pass without any
  // clearing.
  gfx_test::noisePicture(p, 5, 5, 1);
  p.clear();
  const auto bytes = gfx_test::bytesOf(p);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
