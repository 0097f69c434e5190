// The demo art generator's image writers read back through the engine's own decoders: PDT10 and
// BMP give back every pixel, GRD every alpha value, and the JPEG streams come close to the colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "demo/art/image_files.h"
#include "engine/graphics/image_loader.h"

namespace {

// A picture that is hard on the coders: runs, a ramp, noise, black pixels in many places (also at
// the very start, where a black literal would open a flag byte) and, with alpha, every value.
Art testPicture(int w, int h, bool withAlpha) {
  Art art(w, h, withAlpha);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = art.at(x, y);
      seed = seed * 1103515245u + 12345u;
      int kind = (x / 5 + y) % 4;
      uint8_t noise = static_cast<uint8_t>(seed >> 16);
      uint8_t r = kind == 0 ? 0 : kind == 1 ? static_cast<uint8_t>(x * 7) : kind == 2 ? noise : 200;
      uint8_t g = kind == 0 ? 0 : kind == 1 ? static_cast<uint8_t>(y * 5) : noise;
      uint8_t b = kind == 0 ? 0 : static_cast<uint8_t>(x + y);
      p[0] = r, p[1] = g, p[2] = b;
      if (withAlpha) art.alpha[static_cast<size_t>(y) * w + x] = (x % 9 < 3) ? 0 : static_cast<uint8_t>(x * 3 + y);
    }
  return art;
}

struct Size {
  int w, h;
};
// Odd widths (rows that need padding), a one-pixel column, and rows wider than the longest
// back-reference of the PDT10 alpha stream.
const Size kSizes[] = {{1, 9}, {13, 7}, {64, 10}, {300, 4}, {801, 3}};

// The lossless writers: PDT10 with and without alpha, BMP without.
struct Lossless {
  const char* name;
  std::vector<uint8_t> (*encode)(const Art&);
  int (*decode)(Picture&, const uint8_t*, size_t);
  bool withAlpha;
} const kLossless[] = {
    {"PDT10", encodePdt, decodePdt10, false},
    {"PDT10 with alpha", encodePdt, decodePdt10, true},
    {"BMP", encodeBmp24, decodeBmp, false},
};

TEST(DemoImageFiles, LosslessFormatsGiveBackEveryPixelAndAlphaValue) {
  for (const Lossless& format : kLossless) {
    for (Size s : kSizes) {
      SCOPED_TRACE(std::string(format.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
      Art art = testPicture(s.w, s.h, format.withAlpha);
      std::vector<uint8_t> file = format.encode(art);
      Picture picture;
      ASSERT_EQ(format.decode(picture, file.data(), file.size()), 1);
      ASSERT_EQ(picture.width(), s.w);
      ASSERT_EQ(picture.height(), s.h);
      ASSERT_EQ(picture.hasAlpha(), format.withAlpha);
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
          const uint8_t* want = art.at(x, y);
          const uint8_t* got = picture.pixelAt(x, y);
          bool black = want[0] == 0 && want[1] == 0 && want[2] == 0;
          // A black pixel may come back from PDT10 as blue 1 (the writer's way round the reader's
          // fill colour), never as that fill colour.
          bool nudged = black && got[0] == 1 && got[1] == 0 && got[2] == 0 && format.decode == decodePdt10;
          EXPECT_TRUE((got[0] == want[2] && got[1] == want[1] && got[2] == want[0]) || nudged) << x << "," << y;
          if (format.withAlpha) {
            EXPECT_EQ(*picture.alphaAt(x, y), art.alpha[static_cast<size_t>(y) * s.w + x]) << x << "," << y;
          }
        }
    }
  }
}

// JPEG is lossy: a flat picture comes back within a few steps of its colour.
TEST(DemoImageFiles, GrdKeepsItsAlphaExactlyAndJpegItsColours) {
  for (Size s : kSizes) {
    Art art = testPicture(s.w, s.h, true);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        uint8_t* p = art.at(x, y);
        p[0] = 40, p[1] = 120, p[2] = 220;
      }
    std::vector<uint8_t> grd = encodeGrd(art, 95), jpeg = encodeJpeg(art, 95);
    Picture fromGrd, fromJpeg;
    ASSERT_EQ(decodeGrd(fromGrd, grd.data(), grd.size()), 1) << s.w << "x" << s.h;
    ASSERT_EQ(decodeJpeg(fromJpeg, jpeg.data(), jpeg.size()), 1) << s.w << "x" << s.h;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(grdImageSize(grd.data(), grd.size(), w, h));
    EXPECT_EQ(w, s.w);
    EXPECT_EQ(h, s.h);
    ASSERT_TRUE(fromGrd.hasAlpha());
    EXPECT_FALSE(fromJpeg.hasAlpha());
    for (const Picture* picture : {&fromGrd, &fromJpeg}) {
      ASSERT_EQ(picture->width(), s.w);
      ASSERT_EQ(picture->height(), s.h);
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
          const uint8_t* got = picture->pixelAt(x, y);
          EXPECT_LE(std::abs(got[0] - 220) + std::abs(got[1] - 120) + std::abs(got[2] - 40), 12) << x << "," << y;
        }
    }
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x)
        EXPECT_EQ(*fromGrd.alphaAt(x, y), art.alpha[static_cast<size_t>(y) * s.w + x]) << x << "," << y;
  }
}

}  // namespace
