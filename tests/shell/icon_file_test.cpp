// The icon file: the preferred size is taken, palette images are masked, 32-bit images keep their
// alpha, and damaged files are refused without reading outside them.
#include <gtest/gtest.h>

#include "engine/shell/icon_file.h"

namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// One bitmap image: header, palette, colour rows (bottom-up) and mask rows.
std::vector<uint8_t> bitmap(int side, int bits, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows,
                            const std::vector<uint8_t>& mask) {
  std::vector<uint8_t> v;
  put32(v, 40);
  put32(v, static_cast<uint32_t>(side));
  put32(v, static_cast<uint32_t>(side * 2));
  put16(v, 1);
  put16(v, static_cast<uint32_t>(bits));
  for (int i = 0; i < 6; ++i) put32(v, 0);
  v.insert(v.end(), palette.begin(), palette.end());
  v.insert(v.end(), rows.begin(), rows.end());
  v.insert(v.end(), mask.begin(), mask.end());
  return v;
}

std::vector<uint8_t> iconFile(const std::vector<std::pair<int, std::vector<uint8_t>>>& images) {
  std::vector<uint8_t> v;
  put16(v, 0);
  put16(v, 1);
  put16(v, static_cast<uint32_t>(images.size()));
  uint32_t at = static_cast<uint32_t>(6 + 16 * images.size());
  for (const auto& [side, bytes] : images) {
    v.push_back(static_cast<uint8_t>(side));
    v.push_back(static_cast<uint8_t>(side));
    v.push_back(0);
    v.push_back(0);
    put16(v, 1);
    put16(v, 32);
    put32(v, static_cast<uint32_t>(bytes.size()));
    put32(v, at);
    at += static_cast<uint32_t>(bytes.size());
  }
  for (const auto& image : images) v.insert(v.end(), image.second.begin(), image.second.end());
  return v;
}

TEST(IconFile, ThePreferredSizeIsTakenWithItsMask) {
  // 8 × 8 (but called 16 in the directory) at 32 bits with alpha, and a 32 × 32 palette image.
  std::vector<uint8_t> bigRows(32 * 4 * 32, 0);  // 8 bits: 32 bytes a row, every pixel index 0...
  bigRows[31 * 32 + 0] = 1;                          // ...but the top row's first pixel, index 1
  std::vector<uint8_t> palette = {0, 0, 0, 0, 10, 20, 30, 0};
  palette.resize(256 * 4, 0);
  std::vector<uint8_t> mask(4 * 32, 0);
  mask[31 * 4] = 0x40;  // the top row's second pixel is clear
  std::vector<uint8_t> small(8 * 8 * 4, 200);
  std::vector<uint8_t> file = iconFile({{16, bitmap(8, 32, {}, small, {})}, {32, bitmap(32, 8, palette, std::vector<uint8_t>(bigRows.begin(), bigRows.begin() + 32 * 32), mask)}});
  IconImage image;
  ASSERT_TRUE(decodeIconFile(file.data(), file.size(), 32, image));
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 32);
  EXPECT_EQ(std::vector<uint8_t>(image.bgra.begin(), image.bgra.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
  EXPECT_EQ(image.bgra[4 + 3], 0);
  // Asked for another size, the largest comes; a 32-bit image keeps its own alpha.
  std::vector<uint8_t> only = iconFile({{16, bitmap(8, 32, {}, small, {})}});
  ASSERT_TRUE(decodeIconFile(only.data(), only.size(), 32, image));
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.bgra[3], 200);
}

TEST(IconFile, DamagedFilesAreRefused) {
  std::vector<uint8_t> small(8 * 8 * 4, 200);
  std::vector<uint8_t> good = iconFile({{8, bitmap(8, 32, {}, small, {})}});
  IconImage image;
  ASSERT_TRUE(decodeIconFile(good.data(), good.size(), 32, image));
  // Every cut of the file is refused or read within it.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_FALSE(decodeIconFile(part.data(), part.size(), 32, image)) << cut;
  }
  std::vector<uint8_t> badOffset = good;
  badOffset[6 + 12] = 0xFF;  // the image's offset past the end
  EXPECT_FALSE(decodeIconFile(badOffset.data(), badOffset.size(), 32, image));
  std::vector<uint8_t> notIcon = good;
  notIcon[2] = 2;  // a cursor file
  EXPECT_FALSE(decodeIconFile(notIcon.data(), notIcon.size(), 32, image));
  EXPECT_FALSE(decodeIconFile(nullptr, 0, 32, image));
}

}  // namespace
