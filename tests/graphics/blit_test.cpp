// The blit against its table of pixel operations, the clipping rules, the stretch and the band
// blits. The checker below knows only the table; it never calls the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/graphics/blit.h"
#include "tests/graphics/picture_test_support.h"

namespace {

using gfx_test::Pixel;
using gfx_test::pixelOf;
using gfx_test::setPixel;

// Weighs s by c / 256 and u by the rest, then truncates. A weight of 0 returns u exactly, but 255
// still leaves 1/256 of u: s = 255 over u = 0 gives 65025 >> 8 = 254. The weight must not exceed
// 256, because 256 - c is unsigned and would wrap.
uint8_t mixByte(uint32_t s, uint32_t u, uint32_t c) { return static_cast<uint8_t>((s * c + u * (256 - c)) >> 8); }
Pixel mix(Pixel s, Pixel u, uint32_t c) { return {mixByte(s[0], u[0], c), mixByte(s[1], u[1], c), mixByte(s[2], u[2], c)}; }

// What the table says one destination pixel becomes. s: source, d: destination before the blit,
// u: underlay, m: source alpha, edge: one of the source pixel's eight neighbours is key.
Pixel fromTable(uint32_t mode, Pixel s, Pixel d, Pixel u, Pixel key, bool edge, uint8_t m) {
  // The operation is everything above the low byte, not just the second byte, so 0x12345600 yields
  // op 0x123456 and lands in the default branch.
  const uint32_t op = mode >> 8, a = mode & 0xFF;
  const bool isKey = s == key;
  // The sum of the three bytes can reach 765; capping it at 255 keeps it a valid weight for mix.
  const uint32_t luma = std::min(s[0] + s[1] + s[2], 255);
  switch (op) {
    case 0x00: return s;
    case 0x08: return isKey ? d : s;
    case 0x18: {
      if (isKey) return u;
      // The distance is the sum over the three channels and doubles as the mixing weight. Below
      // 128 the pixel is at most about half source, and from 128 on it is the untouched source, so
      // the result jumps there instead of fading up to full strength.
      const uint32_t diff = std::abs(s[0] - key[0]) + std::abs(s[1] - key[1]) + std::abs(s[2] - key[2]);
      return diff >= 128 ? s : mix(s, u, diff);
    }
    case 0x28: return isKey ? u : mix(s, u, luma);
    case 0x48: {
      // The fraction is dropped, not rounded. For {10, 200, 100} the sum is 118 + 30 + 1.1 =
      // 149.1, so y is 149.
      const auto y = static_cast<uint32_t>(s[1] * 0.59 + s[2] * 0.30 + s[0] * 0.11);
      Pixel out;
      for (int c = 0; c < 3; ++c) {
        // Each channel has its own two-bit selector, with byte 0 in the lowest bits. An argument
        // of 0x27 is binary 10 01 11, so byte 0 becomes y - 1, byte 1 becomes y and byte 2 becomes
        // 255.
        const uint32_t pair = (a >> (2 * c)) & 3;
        // Selector 3 wraps like a byte: y - 1 for y = 0 is 255, spelled out here so that the rule
        // doesn't hang on a conversion.
        out[c] = static_cast<uint8_t>(pair == 0 ? 0 : pair == 1 ? y : pair == 2 ? 255 : y == 0 ? 255 : y - 1);
      }
      return out;
    }
    case 0x58:
      if (isKey) return d;
      // Scales the source down by a and lifts it by 255 - a. The scaled part never exceeds a, so
      // the sum stays within a byte: a = 0 gives 255 for any source, and a = 255 turns 255 into
      // 254.
      return {static_cast<uint8_t>(((s[0] * a) >> 8) + 255 - a), static_cast<uint8_t>(((s[1] * a) >> 8) + 255 - a),
              static_cast<uint8_t>(((s[2] * a) >> 8) + 255 - a)};
    case 0x68: return mix(s, d, a);
    case 0x78: return m == 0 ? d : mix(s, d, m);
    case 0x88: return isKey ? d : mix(s, d, a);
    default:
      // Operations without a case of their own split at 0x48: those above it mix by the source's
      // byte 0, those below it follow the edge rule, where a non-key pixel is softened by its luma
      // only if it touches a key pixel.
      if (op > 0x48) return isKey ? u : mix(s, u, s[0]);
      return isKey ? u : edge ? mix(s, u, luma) : s;
  }
}

struct Scene {
  Picture src, dst, under;
  Pixel key;
};

// Noise pictures whose source holds the key colour at (0, 0) and at many other places, and colours
// near the key (for the smooth key's distance).
void makeScene(Scene& scene, uint32_t seed) {
  gfx_test::noisePicture(scene.src, 13, 9, seed, true);
  gfx_test::noisePicture(scene.dst, 17, 11, seed + 1);
  // The underlay has the destination's size, so expectFromTable can leave it out of the clipping.
  // An underlay smaller than the destination has its own test.
  gfx_test::noisePicture(scene.under, 17, 11, seed + 2);
  std::mt19937 rng(seed + 3);
  // The key has to be read before the loop below starts to overwrite pixels. blit receives no key
  // argument; the colour comes from the source's pixel (0, 0).
  scene.key = pixelOf(scene.src, 0, 0);
  for (int32_t y = 0; y < scene.src.height(); ++y)
    for (int32_t x = 0; x < scene.src.width(); ++x) {
      // About a fifth of the pixels become the key and another fifth a colour near it; the rest
      // stay noise.
      const uint32_t r = rng() % 5;
      if (r == 0) setPixel(scene.src, x, y, scene.key);
      if (r == 1) {
        Pixel near = scene.key;
        // Each channel moves by -50 to 50, so the summed distance runs from 0 to 150 and falls on
        // both sides of the smooth key's limit of 128. Clamping stops a channel from wrapping to
        // the far end, which would make the colour distant.
        for (auto& c : near) c = static_cast<uint8_t>(std::clamp<int>(c + static_cast<int>(rng() % 101) - 50, 0, 255));
        setPixel(scene.src, x, y, near);
      }
    }
  // The loop may have put a near colour at (0, 0). Without this the picture's key and scene.key
  // would differ and the table would be applied with the wrong key.
  setPixel(scene.src, 0, 0, scene.key);
}

bool neighbourIsKey(const Picture& src, int32_t x, int32_t y, Pixel key) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int32_t nx = x + dx, ny = y + dy;
      // Neighbours beyond the picture are skipped and don't count as key. The limits are the
      // picture's, not the source rectangle's, so a key pixel just outside the rectangle still
      // makes an edge.
      if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= src.width() || ny >= src.height()) continue;
      if (pixelOf(src, nx, ny) == key) return true;
    }
  return false;
}

// The destination as the table and the clipping rule say it must look after the blit.
void expectFromTable(const Scene& before, const Picture& after, const BlitRect& sr, const BlitRect& dr, uint32_t mode) {
  // The rectangle is cut at the right and bottom only; origins are assumed not negative. For
  // source {2, 3, 12, 8} and destination {10, 6, 12, 8} the width is min(12, 13 - 2, 17 - 10) = 7
  // and the height min(8, 9 - 3, 11 - 6) = 5. The size in dr is not consulted, so both rectangles
  // must have the same size.
  const int32_t w = std::min({sr.w, before.src.width() - sr.x, before.dst.width() - dr.x});
  const int32_t h = std::min({sr.h, before.src.height() - sr.y, before.dst.height() - dr.y});
  // Starting from the old destination means that the comparison also catches writes outside the
  // clipped rectangle.
  std::vector<uint8_t> expected = gfx_test::bytesOf(before.dst);
  for (int32_t i = 0; i < h; ++i)
    for (int32_t j = 0; j < w; ++j) {
      const int32_t sx = sr.x + j, sy = sr.y + i, dx = dr.x + j, dy = dr.y + i;
      const Pixel out = fromTable(mode, pixelOf(before.src, sx, sy), pixelOf(before.dst, dx, dy),
                                  pixelOf(before.under, dx, dy), before.key, neighbourIsKey(before.src, sx, sy, before.key),
                                  *before.src.alphaAt(sx, sy));
      std::copy(out.begin(), out.end(), expected.begin() + dy * before.dst.stride() + 3 * dx);
    }
  const std::vector<uint8_t> actual = gfx_test::bytesOf(after);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    // x counts bytes within the row, not pixels: byte 7 is the second channel of pixel 2.
    const auto y = static_cast<int32_t>(i) / before.dst.stride(), x = static_cast<int32_t>(i) % before.dst.stride();
    ASSERT_EQ(actual[i], expected[i]) << "byte " << x << " of row " << y;
  }
}

class BlitTest : public ::testing::Test {
 protected:
  // The vector switch and the screen size are library-wide settings, so each test starts from the
  // plain loops and a 640 × 480 screen.
  void SetUp() override { initLibrary(false, 640, 480); }
  // Tests call initLibrary themselves with other values; resetting here keeps those from reaching
  // tests outside this fixture.
  void TearDown() override { initLibrary(false, 640, 480); }
};

TEST_F(BlitTest, EveryModeGivesWhatItsFormulaGives) {
  struct ModeCase {
    const char* name;
    uint32_t mode;
  };
  // Besides the named operations the list takes values from the gaps between them, such as 0x0100,
  // 0x4700 and 0x4900, to pin down where the edge range ends and the screen range begins.
  const ModeCase modes[] = {
      {"copy", 0x0000},         {"key", 0x0800},           {"key smooth", 0x1800},     {"key luma", 0x2800},
      {"key edge", 0x3800},     {"edge range low", 0x0100}, {"edge range 0x10", 0x1000}, {"edge range high", 0x4700},
      {"tint grey", 0x4815},    {"tint white", 0x482A},    {"tint black", 0x4800},     {"tint minus one", 0x483F},
      {"tint mixed", 0x4827},   {"whiten 0", 0x5800},      {"whiten 128", 0x5880},     {"whiten 255", 0x58FF},
      {"blend 0", 0x6800},      {"blend 1", 0x6801},       {"blend 128", 0x6880},      {"blend 255", 0x68FF},
      {"alpha", 0x7800},        {"key blend 64", 0x8840},  {"key blend 255", 0x88FF},  {"key screen", 0x9800},
      {"screen range 0x49", 0x4900}, {"screen range 0x50", 0x5000}, {"screen range 0xFF", 0xFF00},
      {"screen, whole-number select", 0x12345600}};
  struct Placement {
    BlitRect src, dst;
  };
  // Source and destination sizes match in each placement, because a copy between unequal sizes
  // stretches, which expectFromTable doesn't model.
  const Placement placements[] = {
      {{1, 1, 9, 6}, {3, 2, 9, 6}},     // inside both pictures
      {{2, 3, 12, 8}, {10, 6, 12, 8}},  // past the right and bottom edges of both
      {{0, 0, 13, 9}, {0, 0, 13, 9}},   // the whole source, edges of the source included
  };
  uint32_t seed = 10;
  for (bool vector : {false, true}) {
    initLibrary(vector, 640, 480);
    for (const ModeCase& mode : modes)
      for (const Placement& place : placements) {
        SCOPED_TRACE(std::string(mode.name) + (vector ? " (vector)" : " (plain)") + " at " +
                     std::to_string(place.dst.x) + "," + std::to_string(place.dst.y));
        Scene before, scene;
        // Both scenes are built from one seed and so start out equal. blit draws into the second,
        // while the first keeps the old destination for the checker; the seed may advance only
        // after the second call.
        makeScene(before, seed);
        makeScene(scene, seed++);
        blit(scene.dst, place.dst, scene.src, place.src, mode.mode, &scene.under);
        expectFromTable(before, scene.dst, place.src, place.dst, mode.mode);
      }
  }
}

// Single pixels worked out by hand, for the values the formulas are most easily got wrong at.
TEST_F(BlitTest, HandWorkedPixels) {
  struct Case {
    const char* what;
    uint32_t mode;
    Pixel s, d, u;
    uint8_t alpha;
    Pixel expected;
  };
  const Pixel key{1, 2, 3};
  // The truncation shows in the expected values. For the luma key, {10, 20, 30} has weight 60 over
  // an underlay of 250: (10 × 60 + 250 × 196) >> 8 = 49600 >> 8 = 193, and likewise 196 and 198.
  const Case cases[] = {
      {"blend with a = 0 keeps the destination", 0x6800, {0, 128, 255}, {255, 255, 0}, {}, 0, {255, 255, 0}},
      {"blend with a = 255 is not the exact source", 0x68FF, {0, 128, 255}, {255, 255, 0}, {}, 0, {0, 128, 254}},
      {"alpha 0 keeps the destination", 0x7800, {0, 128, 255}, {255, 255, 0}, {}, 0, {255, 255, 0}},
      {"alpha 255 is not the exact source", 0x7800, {0, 128, 255}, {255, 255, 0}, {}, 255, {0, 128, 254}},
      {"whiten with a = 0 paints white", 0x5800, {0, 128, 255}, {9, 9, 9}, {}, 0, {255, 255, 255}},
      {"whiten with a = 255", 0x58FF, {0, 128, 255}, {9, 9, 9}, {}, 0, {0, 127, 254}},
      {"tint 0x15 is grey", 0x4815, {10, 200, 100}, {9, 9, 9}, {}, 0, {149, 149, 149}},
      {"tint 0x2A is white", 0x482A, {10, 200, 100}, {9, 9, 9}, {}, 0, {255, 255, 255}},
      {"tint 0 is black", 0x4800, {10, 200, 100}, {9, 9, 9}, {}, 0, {0, 0, 0}},
      {"tint 0x3F is luma - 1", 0x483F, {10, 200, 100}, {9, 9, 9}, {}, 0, {148, 148, 148}},
      {"key pixel keeps the destination", 0x0800, key, {9, 9, 9}, {}, 0, {9, 9, 9}},
      {"smooth key near the key colour", 0x1800, {11, 2, 3}, {9, 9, 9}, {0, 0, 0}, 0, {0, 0, 0}},
      {"smooth key at distance 30", 0x1800, {31, 2, 3}, {9, 9, 9}, {0, 0, 0}, 0, {3, 0, 0}},
      {"smooth key far from the key", 0x1800, {200, 2, 3}, {9, 9, 9}, {0, 0, 0}, 0, {200, 2, 3}},
      {"luma key weighs by the sum", 0x2800, {10, 20, 30}, {9, 9, 9}, {250, 250, 250}, 0, {193, 196, 198}},
      {"screen key weighs by blue", 0x9800, {64, 0, 255}, {9, 9, 9}, {0, 0, 0}, 0, {16, 0, 63}},
      {"edge key beside a key pixel", 0x3800, {10, 20, 30}, {9, 9, 9}, {250, 250, 250}, 0, {193, 196, 198}},
      {"key blend", 0x8880, {100, 0, 200}, {0, 100, 0}, {}, 0, {50, 50, 100}},
  };
  for (bool vector : {false, true}) {
    initLibrary(vector, 640, 480);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Picture src, dst, under;
      // Two source pixels are needed: column 0 holds the key and column 1 the pixel under test.
      ASSERT_GT(src.create(2, 1, 0), 0);
      ASSERT_GT(dst.create(1, 1, 0), 0);
      ASSERT_GT(under.create(1, 1, 0), 0);
      ASSERT_GT(src.allocAlpha(), 0);
      setPixel(src, 0, 0, key);  // the colour key
      setPixel(src, 1, 0, c.s);
      *src.alphaAt(1, 0) = c.alpha;
      setPixel(dst, 0, 0, c.d);
      setPixel(under, 0, 0, c.u);
      // The source rectangle covers only column 1. The key pixel beside it lies outside the
      // rectangle, yet it is what makes the edge case soften its pixel.
      blit(dst, {0, 0, 1, 1}, src, {1, 0, 1, 1}, c.mode, &under);
      EXPECT_EQ(pixelOf(dst, 0, 0), c.expected);
    }
  }
}

TEST_F(BlitTest, NegativeOriginOrEmptySizeDrawsNothing) {
  const BlitRect inside{1, 1, 3, 3};
  const struct {
    // A negative origin rejects the whole blit; it isn't clipped to the part that would be
    // visible. The cases with one empty size have unequal rectangles, so in copy mode they also
    // hold the stretch to this rule.
    BlitRect src, dst;
  } cases[] = {{inside, {-1, 1, 3, 3}}, {inside, {1, -1, 3, 3}}, {{-1, 1, 3, 3}, inside}, {{1, -1, 3, 3}, inside},
               {{1, 1, 0, 3}, inside},  {{1, 1, 3, 0}, inside},  {inside, {1, 1, 0, 3}},  {inside, {1, 1, 3, -2}}};
  for (uint32_t mode : {0x0000u, 0x6880u, 0x0800u}) {
    for (const auto& c : cases) {
      Picture src, dst;
      gfx_test::noisePicture(src, 8, 8, 1);
      gfx_test::noisePicture(dst, 8, 8, 2);
      const auto before = gfx_test::bytesOf(dst);
      blit(dst, c.dst, src, c.src, mode, &src);
      EXPECT_EQ(gfx_test::bytesOf(dst), before) << "mode " << mode << " dst.x " << c.dst.x << " src.x " << c.src.x;
    }
  }
}

TEST_F(BlitTest, UnderlayModesClipToTheUnderlayAndNeedOne) {
  Picture src, dst, under;
  gfx_test::noisePicture(src, 6, 6, 3);
  gfx_test::noisePicture(dst, 6, 6, 4);
  gfx_test::noisePicture(under, 3, 2, 5);
  // Makes black the key, since the key is whatever colour stands at the source's origin.
  setPixel(src, 0, 0, {0, 0, 0});
  const auto before = gfx_test::bytesOf(dst);
  blit(dst, {1, 0, 5, 5}, src, {0, 0, 5, 5}, blt::KeyLuma, nullptr);
  EXPECT_EQ(gfx_test::bytesOf(dst), before) << "without an underlay nothing is drawn";

  blit(dst, {1, 0, 5, 5}, src, {0, 0, 5, 5}, blt::KeyLuma, &under);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      // The underlay is read at destination coordinates, so starting at column 1 leaves 3 - 1 = 2
      // columns and both of its rows.
      const bool drawn = x >= 1 && x < 3 && y < 2;  // the underlay is 3 × 2
      const size_t at = static_cast<size_t>(y * dst.stride() + 3 * x);
      const Pixel old{before[at], before[at + 1], before[at + 2]};
      if (!drawn) {
        EXPECT_EQ(pixelOf(dst, x, y), old) << x << "," << y;
      }
    }
  // The key pixel at the source's origin takes the underlay.
  EXPECT_EQ(pixelOf(dst, 1, 0), pixelOf(under, 1, 0));
}

TEST_F(BlitTest, AlphaModeWithoutAlphaPlaneDrawsNothing) {
  Picture src, dst;
  gfx_test::noisePicture(src, 4, 4, 6);
  gfx_test::noisePicture(dst, 4, 4, 7);
  const auto before = gfx_test::bytesOf(dst);
  // The weights of this mode come from the source's alpha plane; with none to read, the
  // destination must stay as it was.
  blit(dst, {0, 0, 4, 4}, src, {0, 0, 4, 4}, blt::Alpha, nullptr);
  EXPECT_EQ(gfx_test::bytesOf(dst), before);
}

TEST_F(BlitTest, CopyWithinOnePictureMovesRowsSafely) {
  Picture p;
  gfx_test::noisePicture(p, 10, 3, 8);
  Picture original;
  gfx_test::copyPicture(original, p);
  // Source and destination overlap, shifted by one pixel. A simple forward copy would read pixels
  // it had just written and smear column 0 along the row, so this expects the result of a copy
  // through a separate buffer.
  blit(p, {1, 0, 9, 3}, p, {0, 0, 9, 3}, blt::Copy, nullptr);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 1; x < 10; ++x) EXPECT_EQ(pixelOf(p, x, y), pixelOf(original, x - 1, y));
}

TEST_F(BlitTest, BlendWithinOnePictureMatchesTheByteOrder) {
  // Blending a picture onto itself one pixel to the right feeds each result into the next pixel;
  // the vector routine must not change that.
  for (bool vector : {false, true}) {
    initLibrary(vector, 640, 480);
    Picture p, expected;
    gfx_test::noisePicture(p, 40, 2, 9);
    gfx_test::copyPicture(expected, p);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 1; x < 40; ++x)
        setPixel(expected, x, y, mix(pixelOf(expected, x - 1, y), pixelOf(expected, x, y), 0x90));
    blit(p, {1, 0, 39, 2}, p, {0, 0, 39, 2}, blt::Blend | 0x90, nullptr);
    EXPECT_EQ(gfx_test::bytesOf(p), gfx_test::bytesOf(expected)) << (vector ? "vector" : "plain");
  }
}

// The nearest source position of destination position k when n + 1 positions cover a source of
// s pixels: k × (s − 1) / n rounded to the nearest, halves up.
int32_t nearest(int32_t k, int32_t s, int32_t n) { return (2 * k * (s - 1) + n) / (2 * n); }

TEST_F(BlitTest, StretchCoversBothEndsOfTheSpan) {
  Picture src, dst, before;
  gfx_test::noisePicture(src, 5, 4, 11);
  gfx_test::noisePicture(dst, 20, 10, 12);
  gfx_test::copyPicture(before, dst);
  // A stretch fills w + 1 by h + 1 positions, here 11 by 5. With three source columns over n = 10,
  // nearest gives column 0 for k = 0 to 2, column 1 for 3 to 7 and column 2 for 8 to 10.
  const BlitRect sr{1, 1, 3, 2}, dr{2, 1, 10, 4};
  blit(dst, dr, src, sr, blt::Copy, nullptr);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // Both ends are inclusive, unlike the unstretched blit, which stops before x + w.
      const bool inSpan = x >= dr.x && x <= dr.x + dr.w && y >= dr.y && y <= dr.y + dr.h;
      const Pixel expected = inSpan ? pixelOf(src, sr.x + nearest(x - dr.x, sr.w, dr.w), sr.y + nearest(y - dr.y, sr.h, dr.h))
                                    : pixelOf(before, x, y);
      ASSERT_EQ(pixelOf(dst, x, y), expected) << x << "," << y;
    }
  // The first column takes the first source column and the column at x + w the last one.
  EXPECT_EQ(pixelOf(dst, 2, 1), pixelOf(src, 1, 1));
  EXPECT_EQ(pixelOf(dst, 12, 5), pixelOf(src, 3, 2));
}

TEST_F(BlitTest, StretchShrinksAndClipsToScreenAndPicture) {
  struct Case {
    int32_t screenW, screenH, dstW, dstH;
    BlitRect dr;
    int32_t lastX, lastY;  // last column and row that may change
  };
  // In the first two cases the last position is the smaller of screen and picture, less one. In
  // the third the span fits, and columns 0 to 3 take source columns 0, 2, 5 and 7, so shrinking
  // still reaches both ends.
  const Case cases[] = {
      {8, 6, 12, 10, {4, 3, 10, 10}, 7, 5},    // the screen is smaller than the picture
      {640, 480, 6, 5, {2, 2, 10, 10}, 5, 4},  // the picture is smaller than the screen
      {640, 480, 20, 20, {0, 0, 3, 2}, 3, 2},  // shrinking 8 × 8 into 4 × 3 positions
  };
  for (const Case& c : cases) {
    initLibrary(false, c.screenW, c.screenH);
    Picture src, dst, before;
    gfx_test::noisePicture(src, 8, 8, 13);
    gfx_test::noisePicture(dst, c.dstW, c.dstH, 14);
    gfx_test::copyPicture(before, dst);
    blit(dst, c.dr, src, {0, 0, 8, 8}, blt::Copy, nullptr);
    for (int32_t y = 0; y < c.dstH; ++y)
      for (int32_t x = 0; x < c.dstW; ++x) {
        const bool inSpan = x >= c.dr.x && x <= c.lastX && y >= c.dr.y && y <= c.lastY;
        // Clipping cuts the span short without rescaling it: the positions are still worked out
        // from the full dr.w and dr.h.
        const Pixel expected = inSpan ? pixelOf(src, nearest(x - c.dr.x, 8, c.dr.w), nearest(y - c.dr.y, 8, c.dr.h))
                                      : pixelOf(before, x, y);
        ASSERT_EQ(pixelOf(dst, x, y), expected) << "screen " << c.screenW << ": " << x << "," << y;
      }
  }
}

TEST_F(BlitTest, StretchOfASourceRectPastThePictureReadsBlack) {
  Picture src, dst;
  gfx_test::noisePicture(src, 4, 4, 15);
  gfx_test::noisePicture(dst, 10, 10, 16);
  blit(dst, {0, 0, 6, 6}, src, {2, 2, 4, 4}, blt::Copy, nullptr);
  EXPECT_EQ(pixelOf(dst, 0, 0), pixelOf(src, 2, 2));
  // Position 6 of 6 maps to step 3 of the four source columns, and 2 + 3 = 5.
  EXPECT_EQ(pixelOf(dst, 6, 6), (Pixel{0, 0, 0})) << "source (5, 5) lies outside the 4 × 4 picture";

  // A source rectangle far larger than any picture: only the picture's part is read, and the
  // copy takes no memory for the rest.
  blit(dst, {0, 0, 9, 9}, src, {0, 0, 2000000000, 2000000000}, blt::Copy, nullptr);
  // Only the two corners are checked, and without nearest, whose 32-bit product 2 * k * (s - 1)
  // would overflow for a source this large.
  EXPECT_EQ(pixelOf(dst, 0, 0), pixelOf(src, 0, 0));
  EXPECT_EQ(pixelOf(dst, 9, 9), (Pixel{0, 0, 0}));
}

TEST_F(BlitTest, BandBlitsCountFromTheFarEdgeWithBitZero) {
  // The screen matches the 16 × 12 pictures made below; bands are counted from its edges.
  initLibrary(false, 16, 12);
  struct Case {
    bool rows;
    int32_t at, size;
    uint32_t mode;
    BlitRect expected;  // w 0: nothing drawn
  };
  // With bit 0 set a band starts at screen size - at - size: rows 12 - 2 - 3 = 7, columns 16 - 3 -
  // 4 = 9. For at = 11 that is -2, and the band moves to row 0 at its full height instead of
  // losing rows.
  const Case cases[] = {
      {true, 2, 3, blt::Copy, {1, 2, 10, 3}},       {true, 2, 3, blt::Copy | 1, {1, 7, 10, 3}},
      {true, 11, 3, blt::Copy | 1, {1, 0, 10, 3}},  // counted from the bottom past the top: row 0
      {true, 12, 3, blt::Copy, {0, 0, 0, 0}},       // below the screen
      {false, 3, 4, blt::Copy, {3, 1, 4, 10}},      {false, 3, 4, blt::Copy | 1, {9, 1, 4, 10}},
      {false, 16, 2, blt::Copy, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Picture src, dst, before;
    gfx_test::noisePicture(src, 16, 12, 17);
    gfx_test::noisePicture(dst, 16, 12, 18);
    gfx_test::copyPicture(before, dst);
    // The last two arguments are the start and length along the band: x from 1 for 10 pixels for
    // rows, y likewise for columns.
    if (c.rows) blitRows(dst, src, c.at, c.size, c.mode, nullptr, 1, 10);
    else blitColumns(dst, src, c.at, c.size, c.mode, nullptr, 1, 10);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const BlitRect& e = c.expected;
        const bool inside = x >= e.x && x < e.x + e.w && y >= e.y && y < e.y + e.h;
        // A band keeps its place: it takes the source pixels at the same coordinates, including
        // when it is counted from the far edge.
        ASSERT_EQ(pixelOf(dst, x, y), inside ? pixelOf(src, x, y) : pixelOf(before, x, y))
            << (c.rows ? "rows " : "columns ") << c.at << " mode " << c.mode << " at " << x << "," << y;
      }
  }
}

}  // namespace
