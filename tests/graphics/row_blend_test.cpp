// The two row-blend routines give the bytes of the plain rule on every length and alignment.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/graphics/blit.h"

namespace {

// Each routine blends into its own copy of dst and the whole 80-byte buffer is compared, so a byte
// written before the offset or past the length fails too. The furthest byte used is 3 + 70 = 73,
// within the buffer.
TEST(RowBlendTest, PlainAndVectorGiveTheFormulaOnOddLengths) {
  std::mt19937 rng(42);
  for (uint32_t a : {0u, 1u, 2u, 127u, 128u, 200u, 254u, 255u}) {
    for (int32_t bytes = 0; bytes <= 70; ++bytes) {
      for (int32_t offset = 0; offset < 4; ++offset) {
        std::vector<uint8_t> src(80), dst(80);
        for (auto& b : src) b = static_cast<uint8_t>(rng());
        for (auto& b : dst) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> expected = dst, plain = dst, vector = dst;
        // With a = 128, src 200 and dst 100 give (25600 + 12800) >> 8 = 150. Even at a = 255, src
        // 255 over dst 0 gives 254, not 255.
        for (int32_t i = 0; i < bytes; ++i)
          expected[offset + i] = static_cast<uint8_t>((src[offset + i] * a + dst[offset + i] * (256 - a)) >> 8);
        blendRowPlain(plain.data() + offset, src.data() + offset, bytes, a);
        blendRowVector(vector.data() + offset, src.data() + offset, bytes, a);
        ASSERT_EQ(plain, expected) << "plain, a " << a << ", " << bytes << " bytes at " << offset;
        ASSERT_EQ(vector, expected) << "vector, a " << a << ", " << bytes << " bytes at " << offset;
      }
    }
  }
}

// The sum is 255 * 256 = 65280 for every a, which fits an unsigned 16-bit lane but not a signed
// one.
TEST(RowBlendTest, ExtremeBytesDoNotOverflowTheLanes) {
  for (uint32_t a : {0u, 1u, 255u}) {
    std::vector<uint8_t> src(33, 255), dst(33, 255), plain = dst;
    blendRowVector(dst.data(), src.data(), 33, a);
    blendRowPlain(plain.data(), src.data(), 33, a);
    EXPECT_EQ(dst, plain) << a;
    EXPECT_EQ(dst, std::vector<uint8_t>(33, 255)) << "255 blended with 255 stays 255 at a = " << a;
  }
}

TEST(RowBlendTest, LibraryChoosesTheRoutine) {
  initLibrary(false, 640, 480);
  EXPECT_EQ(rowBlend(), &blendRowPlain);
  initLibrary(true, 640, 480);
  // Asking for the vector routine is a wish: without support for it the plain one is chosen.
  EXPECT_EQ(rowBlend(), vectorBlendAvailable() ? &blendRowVector : &blendRowPlain);
  initLibrary(false, 640, 480);
}

}  // namespace
