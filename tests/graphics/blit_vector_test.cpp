// The fast loops of the blit (vector row loops, runs, the row-by-row column bands, the stretch and
// the fade rows) give the bytes of the plain per-pixel loops on random pictures. The plain loops
// are the library's own with the vector switch off (the MMXCPU setting).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/blit.h"
#include "engine/graphics/row_ops.h"
#include "tests/graphics/picture_test_support.h"

namespace {

using gfx_test::bytesOf;
using gfx_test::copyPicture;

// A sprite-like picture: runs of the key colour (pixel (0, 0)), of colours near it, of dark and
// of bright pixels, with an alpha plane of runs of 0, of 255 and of noise.
void spritePicture(Picture& p, int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  ASSERT_GT(p.create(width, height, 0), 0);
  ASSERT_GT(p.allocAlpha(), 0);
  const uint8_t key[3] = {static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng()), static_cast<uint8_t>(rng()),
                          static_cast<uint8_t>(rng())};
  for (int32_t y = 0; y < height; ++y) {
    int32_t x = 0;
    while (x < width) {
      const uint32_t kind = rng() % 5, run = 1 + rng() % 40, alphaKind = rng() % 3;
      for (uint32_t k = 0; k < run && x < width; ++k, ++x) {
        uint8_t* q = p.pixelAt(x, y);
        for (int c = 0; c < 3; ++c) {
          const uint32_t noise = rng();
          q[c] = kind == 0 ? key[c]
                 : kind == 1 ? static_cast<uint8_t>(std::clamp<int>(key[c] + static_cast<int>(noise % 61) - 30, 0, 255))
                 : kind == 2 ? static_cast<uint8_t>(noise % 40)
                             : static_cast<uint8_t>(noise);
        }
        *p.alphaAt(x, y) = alphaKind == 0 ? 0 : alphaKind == 1 ? 255 : static_cast<uint8_t>(rng());
      }
    }
  }
  std::copy(key, key + 3, p.pixelAt(0, 0));
}

struct Pictures {
  Picture src, dst, under;
  void make(uint32_t seed) {
    spritePicture(src, 157, 41, seed);
    gfx_test::noisePicture(dst, 170, 45, seed + 1);
    gfx_test::noisePicture(under, 170, 45, seed + 2);
  }
};

void copyPictures(Pictures& to, const Pictures& from) {
  copyPicture(to.src, from.src);
  copyPicture(to.dst, from.dst);
  copyPicture(to.under, from.under);
}

// Draws with the plain loops and with the fast ones and expects the same destination bytes.
template <class Draw>
void expectSameBytes(const Pictures& start, Draw draw) {
  Pictures plain, fast;
  copyPictures(plain, start);
  copyPictures(fast, start);
  initLibrary(false, 640, 480);
  draw(plain);
  initLibrary(true, 640, 480);
  draw(fast);
  EXPECT_EQ(bytesOf(plain.dst), bytesOf(fast.dst));
}

TEST(BlitVectorTest, EveryModeMatchesThePlainLoopOnRandomPictures) {
  const struct {
    const char* name;
    uint32_t mode;
  } modes[] = {{"key", 0x0800},         {"key smooth", 0x1800},  {"key luma", 0x2800},   {"key edge", 0x3800},
               {"edge range", 0x0100},  {"tint grey", 0x4815},   {"tint mixed", 0x4827}, {"tint minus one", 0x483F},
               {"whiten 0", 0x5800},    {"whiten 77", 0x584D},   {"whiten 255", 0x58FF}, {"blend 100", 0x6864},
               {"alpha", 0x7800},       {"key blend 0", 0x8800}, {"key blend 200", 0x88C8},
               {"key screen", 0x9800},  {"screen range", 0xFF00}};
  // Inside both pictures; the whole source with its edges (the edge test looks past the rectangle);
  // widths of one group, of less than a group and past the destination's right edge.
  const struct {
    BlitRect src, dst;
  } placements[] = {{{3, 2, 120, 30}, {5, 4, 120, 30}},
                    {{0, 0, 157, 41}, {0, 0, 157, 41}},
                    {{20, 1, 16, 39}, {40, 3, 16, 39}},
                    {{1, 5, 15, 20}, {2, 1, 15, 20}},
                    {{30, 10, 127, 31}, {60, 20, 127, 31}}};
  uint32_t seed = 1;
  for (const auto& mode : modes)
    for (const auto& place : placements)
      for (bool underIsDestination : {false, true}) {
        SCOPED_TRACE(std::string(mode.name) + " at " + std::to_string(place.dst.x) + "," + std::to_string(place.dst.y) +
                     (underIsDestination ? ", underlay = destination" : ""));
        Pictures start;
        start.make(seed++);
        expectSameBytes(start, [&](Pictures& p) {
          blit(p.dst, place.dst, p.src, place.src, mode.mode, underIsDestination ? &p.dst : &p.under);
        });
      }
}

// The fast luma is exact only if it agrees on every colour: all 2^24 of them, a blue value per blit.
// Whole rows go through the widest vector loop; strips of sixteen pixels through the narrower one.
TEST(BlitVectorTest, TintMatchesThePlainLoopOnEveryColour) {
  Picture colours, plain, fast, strips;
  ASSERT_GT(colours.create(256, 256, 0), 0);
  ASSERT_GT(plain.create(256, 256, 0), 0);
  ASSERT_GT(fast.create(256, 256, 0), 0);
  ASSERT_GT(strips.create(256, 256, 0), 0);
  const BlitRect all{0, 0, 256, 256};
  for (int blue = 0; blue < 256; ++blue) {
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) {
        uint8_t* q = colours.pixelAt(x, y);
        q[0] = static_cast<uint8_t>(blue);
        q[1] = static_cast<uint8_t>(x);
        q[2] = static_cast<uint8_t>(y);
      }
    initLibrary(false, 640, 480);
    blit(plain, all, colours, all, blt::Tint | 0x39, nullptr);
    initLibrary(true, 640, 480);
    blit(fast, all, colours, all, blt::Tint | 0x39, nullptr);
    for (int32_t x = 0; x < 256; x += 16) {
      const BlitRect strip{x, 0, 16, 256};
      blit(strips, strip, colours, strip, blt::Tint | 0x39, nullptr);
    }
    ASSERT_EQ(bytesOf(plain), bytesOf(fast)) << "blue " << blue;
    ASSERT_EQ(bytesOf(plain), bytesOf(strips)) << "blue " << blue;
  }
}

TEST(BlitVectorTest, ColumnSetMatchesBandsDrawnOneAfterAnother) {
  // Repeated and overlapping bands, bands counted from the right, and one past the screen.
  const std::vector<int32_t> xs = {0, 7, 7, 30, 31, 100, 150, 9, 700};
  uint32_t seed = 100;
  for (uint32_t mode : {0x0000u, 0x0001u, 0x7800u, 0x7801u, 0x1800u, 0x3800u, 0x6840u})
    for (int32_t width : {1, 3, 20}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", bands " + std::to_string(width) + " wide");
      Pictures start;
      start.make(seed++);
      Pictures one, set;
      copyPictures(one, start);
      copyPictures(set, start);
      initLibrary(true, 160, 40);
      for (int32_t x : xs) blitColumns(one.dst, one.src, x, width, mode, &one.under, 2, 35);
      blitColumnSet(set.dst, set.src, xs.data(), xs.size(), width, mode, &set.under, 2, 35);
      EXPECT_EQ(bytesOf(one.dst), bytesOf(set.dst));
    }
}

// The stretch's nearest-neighbour rule written out plainly: an error term per axis.
void stretchByRule(Picture& dst, const BlitRect& dr, const Picture& src, const BlitRect& sr) {
  const auto steps = [](int32_t sourceSize, int32_t destSize, int32_t count) {
    std::vector<int32_t> out;
    int64_t error = -destSize;
    int32_t at = 0;
    for (int32_t k = 0; k < count; ++k) {
      out.push_back(at);
      for (error += 2 * int64_t{sourceSize - 1}; error >= 0; error -= 2 * int64_t{destSize}) ++at;
    }
    return out;
  };
  const int32_t columns = std::min(dr.w + 1, std::min(640, dst.width()) - dr.x);
  const int32_t rows = std::min(dr.h + 1, std::min(480, dst.height()) - dr.y);
  const std::vector<int32_t> cx = steps(sr.w, dr.w, columns), cy = steps(sr.h, dr.h, rows);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      std::copy_n(src.pixelAt(sr.x + cx[static_cast<size_t>(j)], sr.y + cy[static_cast<size_t>(i)]), 3,
                  dst.pixelAt(dr.x + j, dr.y + i));
}

TEST(BlitVectorTest, StretchMatchesItsRule) {
  const struct {
    BlitRect src, dst;
  } cases[] = {{{0, 0, 157, 41}, {0, 0, 169, 44}},  // grow, to the destination's far corner
               {{10, 3, 40, 20}, {2, 1, 100, 40}},  // grow more than twice
               {{0, 0, 157, 41}, {5, 5, 30, 9}},    // shrink by five
               {{0, 0, 157, 41}, {2, 2, 70, 20}},   // shrink by about two: shuffled blocks
               {{0, 0, 157, 41}, {0, 0, 50, 40}},   // shrink by three, down to the last source row
               {{3, 1, 150, 40}, {1, 1, 111, 39}},  // mild shrink: runs of three and four
               {{156, 40, 1, 1}, {3, 3, 50, 30}},   // one pixel over a rectangle
               {{0, 0, 157, 41}, {100, 20, 200, 100}}};  // cut at the destination's edges
  uint32_t seed = 300;
  for (const auto& c : cases) {
    Pictures start, byRule, drawn;
    start.make(seed++);
    copyPictures(byRule, start);
    copyPictures(drawn, start);
    initLibrary(true, 640, 480);
    stretchByRule(byRule.dst, c.dst, byRule.src, c.src);
    blit(drawn.dst, c.dst, drawn.src, c.src, blt::Copy, nullptr);
    EXPECT_EQ(bytesOf(byRule.dst), bytesOf(drawn.dst)) << "to " << c.dst.w << " x " << c.dst.h;
  }
}

// The cross-fade's one pass equals copying the old row and blending the scene into it.
TEST(BlitVectorTest, BlendOverMatchesCopyThenBlend) {
  std::mt19937 rng(9);
  for (int32_t bytes : {1, 15, 16, 33, 2400})
    for (uint32_t a : {0u, 1u, 128u, 255u, 0x1FFu}) {
      std::vector<uint8_t> src(static_cast<size_t>(bytes)), under(src.size()), want(src.size()), got(src.size(), 7);
      for (size_t i = 0; i < src.size(); ++i) {
        src[i] = static_cast<uint8_t>(rng());
        under[i] = static_cast<uint8_t>(rng());
      }
      want = under;
      blendRowPlain(want.data(), src.data(), bytes, a);
      blendRowOver(got.data(), src.data(), under.data(), bytes, a);
      EXPECT_EQ(got, want) << bytes << " bytes, a = " << a;
    }
}

// The dissolve's masked alpha row: the alpha rule where the mask is set, nothing elsewhere, with
// the vector loops and without.
TEST(BlitVectorTest, MaskedAlphaRowMatchesThePixelRule) {
  std::mt19937 rng(11);
  for (bool vector : {false, true})
    for (int32_t pixels : {1, 16, 31, 32, 33, 47, 800}) {
      initLibrary(vector, 640, 480);
      std::vector<uint8_t> src(3 * static_cast<size_t>(pixels)), dst(src.size()), alpha(static_cast<size_t>(pixels)),
          on(alpha.size());
      for (auto& b : src) b = static_cast<uint8_t>(rng());
      for (auto& b : dst) b = static_cast<uint8_t>(rng());
      for (size_t j = 0; j < alpha.size(); ++j) {
        const uint32_t r = rng() % 3;
        alpha[j] = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng());
        on[j] = (j & 3) == 1 || rng() % 4 == 0 ? 0 : 0xFF;
      }
      std::vector<uint8_t> want = dst;
      for (size_t j = 0; j < alpha.size(); ++j) {
        const uint32_t m = alpha[j] & on[j];
        if (m == 0) continue;
        for (size_t c = 0; c < 3; ++c) want[3 * j + c] = static_cast<uint8_t>((src[3 * j + c] * m + want[3 * j + c] * (256 - m)) >> 8);
      }
      alphaRowMasked(dst.data(), src.data(), alpha.data(), on.data(), pixels);
      EXPECT_EQ(dst, want) << pixels << " pixels" << (vector ? " (vector)" : "");
    }
}

TEST(BlitVectorTest, FadeRowsMatchTheByteRule) {
  std::mt19937 rng(5);
  for (int32_t bytes : {1, 15, 16, 17, 48, 2400, 2403})
    for (uint32_t step : {1u, 16u, 200u, 255u, 300u}) {
      std::vector<uint8_t> src(static_cast<size_t>(bytes)), down(src.size()), up(src.size());
      for (size_t i = 0; i < src.size(); ++i) {
        src[i] = static_cast<uint8_t>(rng());
        down[i] = static_cast<uint8_t>(rng());
        up[i] = static_cast<uint8_t>(rng());
      }
      std::vector<uint8_t> wantDown = down, wantUp = up;
      uint32_t apartDown = 0, apartUp = 0;
      const uint32_t s = std::min(step, 255u);
      for (size_t i = 0; i < src.size(); ++i) {
        wantDown[i] = static_cast<uint8_t>(std::max<uint32_t>(wantDown[i] > s ? wantDown[i] - s : 0, src[i]));
        wantUp[i] = static_cast<uint8_t>(std::min<uint32_t>(wantUp[i] + s, src[i]));
        apartDown |= wantDown[i] ^ src[i];
        apartUp |= wantUp[i] ^ src[i];
      }
      SCOPED_TRACE(std::to_string(bytes) + " bytes, step " + std::to_string(step));
      EXPECT_EQ(fadeRowDown(down.data(), src.data(), bytes, step) != 0, apartDown != 0);
      EXPECT_EQ(fadeRowUp(up.data(), src.data(), bytes, step) != 0, apartUp != 0);
      EXPECT_EQ(down, wantDown);
      EXPECT_EQ(up, wantUp);
    }
  // A row that has reached the scene says so.
  std::vector<uint8_t> scene(40, 9), row(40, 10);
  EXPECT_EQ(fadeRowDown(row.data(), scene.data(), 40, 1), 0u);
  EXPECT_EQ(row, scene);
}

}  // namespace
