// The message font: the fixed grid the message window lays text out on, face matching, drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/graphics/blit.h"
#include "platform/sjis.h"

namespace {

// Converts the name to Shift-JIS first, because the face field holds bytes in that encoding. The
// copy stops one byte short of the field, so an overlong name is cut and its last byte is left
// alone.
FontSpec specOf(const std::string& faceUtf8, int32_t height, int32_t weight = 400) {
  FontSpec spec;
  const std::string face = platform::utf8ToSjis(faceUtf8);
  std::memcpy(spec.face, face.data(), std::min(face.size(), sizeof spec.face - 1));
  spec.height = height;
  spec.weight = weight;
  return spec;
}

// The half-width cell fits height / 2 - 1 at both sizes: 26 gives 12 and 16 gives 7. A two-byte
// Shift-JIS character takes two cells; ASCII and half-width katakana take one, so the mixed string
// adds up to 84.
TEST(FontTest, AdvancesOnTheMessageWindowGrid) {
  const FontHandle font = makeFont(specOf("ＭＳ ゴシック", 26));
  ASSERT_NE(font, nullptr) << "IPAGothic is installed";
  EXPECT_EQ(font->familyUtf8(), "IPAGothic") << "a Windows face name falls back to IPAGothic";
  EXPECT_EQ(font->cellWidth(), 12);
  EXPECT_EQ(font->advance(platform::utf8ToSjis("あ")), 24);
  EXPECT_EQ(font->advance("A"), 12);
  EXPECT_EQ(font->advance(platform::utf8ToSjis("漢字ｶﾅA")), 24 + 24 + 12 + 12 + 12);
  const FontHandle small = makeFont(specOf("IPAGothic", 16));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->advance(platform::utf8ToSjis("あa")), 14 + 7);
}

// Counts the pixels that differ from the background and the columns they lie in.
struct Ink {
  // The start values lie beyond opposite ends, so the first inked pixel sets both columns. Without
  // ink, left stays greater than right.
  int pixels = 0;
  int left = 1 << 30, right = -1;
};
// A pixel counts as ink when one of its three channels differs from the background, so faint
// antialiased edges count too. The single background value serves all three channels, which limits
// it to greys.
Ink inkOf(const std::vector<uint8_t>& buffer, int stride, int width, int height, uint8_t background) {
  Ink ink;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = buffer.data() + y * stride + 3 * x;
      if (p[0] == background && p[1] == background && p[2] == background) continue;
      ++ink.pixels;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
    }
  return ink;
}

TEST(FontTest, DrawsGlyphsInItsColourWithinTheirCells) {
  const FontHandle font = makeFont(specOf("IPAGothic", 26));
  ASSERT_NE(font, nullptr);
  const int width = 100, height = 40, stride = 300;
  std::vector<uint8_t> buffer(static_cast<size_t>(stride) * height, 0);
  const std::string text = platform::utf8ToSjis("漢a");
  // draw returns the advance, 24 + 12 = 36, not the width of the ink.
  EXPECT_EQ(font->draw(buffer.data(), stride, width, height, 10, 5, text, 0xFF0000), 36);
  const Ink ink = inkOf(buffer, stride, width, height, 0);
  EXPECT_GT(ink.pixels, 40);
  EXPECT_GE(ink.left, 10);
  // The cells end at column 46; two more columns are allowed for ink that overhangs.
  EXPECT_LT(ink.right, 10 + 36 + 2);
  // Full ink is the colour itself: red.
  bool sawRed = false;
  // The colour argument is 0xRRGGBB but the buffer holds blue, green, red, so red is found in the
  // third byte.
  for (size_t i = 0; i + 2 < buffer.size(); i += 3)
    if (buffer[i] == 0 && buffer[i + 1] == 0 && buffer[i + 2] == 0xFF) sawRed = true;
  EXPECT_TRUE(sawRed);
}

TEST(FontTest, BoldDrawsMoreInkThanNormal) {
  const FontHandle normal = makeFont(specOf("IPAGothic", 26, 400));
  const FontHandle bold = makeFont(specOf("IPAGothic", 26, 700));
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(bold, nullptr);
  const std::string text = platform::utf8ToSjis("本");
  std::vector<uint8_t> a(40 * 40 * 3, 0), b(40 * 40 * 3, 0);
  normal->draw(a.data(), 120, 40, 40, 4, 4, text, 0xFFFFFF);
  bold->draw(b.data(), 120, 40, 40, 4, 4, text, 0xFFFFFF);
  EXPECT_GT(inkOf(b, 120, 40, 40, 0).pixels, inkOf(a, 120, 40, 40, 0).pixels);
}

TEST(FontTest, DrawingIsClippedToTheBuffer) {
  const FontHandle font = makeFont(specOf("IPAGothic", 26));
  ASSERT_NE(font, nullptr);
  // A 20 × 10 picture inside a larger block: nothing outside it may change.
  const int stride = 64, rows = 30;
  // The picture uses 60 of the 64 bytes in rows 10 to 19. The 0x55 bytes above, below and in the
  // four spare bytes of those rows show a stray write.
  std::vector<uint8_t> block(static_cast<size_t>(stride) * rows, 0x55);
  uint8_t* inner = block.data() + stride * 10;
  for (int y = 0; y < 10; ++y) std::memset(inner + y * stride, 0, 60);
  const std::string text = platform::utf8ToSjis("漢字漢字");
  // The four characters are 96 pixels wide. The positions cut them at the top left, at the right
  // and bottom, entirely off the left side (-100 + 96 is still negative), and at the bottom right
  // corner.
  for (auto [x, y] : {std::pair{-15, -12}, std::pair{10, 2}, std::pair{-100, 0}, std::pair{15, 8}})
    font->draw(inner, stride, 20, 10, x, y, text, 0xFFFFFF);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < stride; ++x) {
      const bool insidePicture = y >= 10 && y < 20 && x < 60;
      if (!insidePicture) {
        ASSERT_EQ(block[static_cast<size_t>(y * stride + x)], 0x55) << x << "," << y;
      }
    }
}

}  // namespace
