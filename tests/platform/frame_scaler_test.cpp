/*
 * Checks how changed rectangles are gathered and how a BGR game frame is scaled into a 32-bit
 * output picture. UpdateRegion is tested alone, by adding rectangles and looking at what it keeps.
 * The scaling tests follow one path: fitFrame places the picture in the output, configure prepares
 * a FrameScaler for that box, and draw fills an Output buffer from a generated frame. outputToGame
 * maps points back through the same box, so clicks and drawn pixels can be held against each
 * other.
 */
#include "platform/frame_scaler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

using platform::FrameBox;
using platform::FrameScaler;
using platform::PixelRect;
using platform::ScaleMode;
using platform::UpdateRegion;

namespace {

// Rows are packed without padding, three bytes a pixel with blue first, so the stride is exactly
// width * 3. In a frame 4 wide, pixel (1, 1) starts at byte (4 + 1) * 3 = 15.
struct Bgr {
  int width, height;
  std::vector<uint8_t> bytes;
  Bgr(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3) {}
  uint8_t* at(int x, int y) { return &bytes[(static_cast<size_t>(y) * width + x) * 3]; }
  int stride() const { return width * 3; }
};

// All pixels start at 0, so whatever draw leaves untouched reads as black. A row is width * 4
// bytes, the stride the tests pass to draw.
struct Output {
  int width, height;
  std::vector<uint32_t> pixels;
  Output(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels.data()); }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Columns alternate white and black in blue, rows in green: every output pixel shows clearly which
// game pixel covers most of it.
Bgr stripes(int w, int h) {
  Bgr frame(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      frame.at(x, y)[0] = x % 2 == 0 ? 255 : 0;
      frame.at(x, y)[1] = y % 2 == 0 ? 255 : 0;
      frame.at(x, y)[2] = 7;
    }
  return frame;
}

// The same seed gives the same frame, so a failure can be repeated; different seeds give a frame
// and its replacement contents.
Bgr noise(int w, int h, unsigned seed) {
  Bgr frame(w, h);
  std::mt19937 random(seed);
  for (uint8_t& b : frame.bytes) b = static_cast<uint8_t>(random());
  return frame;
}

const char* modeName(ScaleMode mode) { return platform::scaleModeName(mode); }

}  // namespace

TEST(UpdateRegion, MergesTouchingRectanglesAndKeepsDistantOnesApart) {
  struct Case {
    const char* what;
    std::vector<PixelRect> added;
    std::vector<PixelRect> expected;  // in the region's order
  };
  // Right and bottom edges are exclusive: {5, 5, 5, 9} has no width and {3, 3, 2, 8} is inverted,
  // so both count as empty. In the case of three, {8, 0, 32, 4} overlaps both earlier rectangles
  // and pulls them into {0, 0, 40, 10}.
  const Case cases[] = {
      {"empty ones are ignored", {{5, 5, 5, 9}, {3, 3, 2, 8}}, {}},
      {"far apart stay apart", {{0, 0, 10, 10}, {700, 500, 720, 520}}, {{0, 0, 10, 10}, {700, 500, 720, 520}}},
      {"overlapping merge", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
      {"edge to edge merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"a union that reaches a third takes it too",
       {{0, 0, 10, 10}, {30, 0, 40, 10}, {8, 0, 32, 4}},
       {{0, 0, 40, 10}}},
      {"the full frame takes everything", {{1, 1, 3, 3}, {100, 100, 120, 130}, {0, 0, 800, 600}}, {{0, 0, 800, 600}}},
  };
  for (const Case& c : cases) {
    UpdateRegion region;
    for (const PixelRect& r : c.added) region.add(r);
    // The sizes must agree before the loop below indexes both lists, so a mismatch ends the test
    // here.
    ASSERT_EQ(region.rects().size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const PixelRect& got = region.rects()[i];
      const PixelRect& want = c.expected[i];
      EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom)
          << c.what << ": " << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
  }
}

TEST(UpdateRegion, ManySmallChangesStayFewAndCoverEveryChange) {
  UpdateRegion region;
  std::vector<PixelRect> added;
  // A row of separate characters typed along a line, and a click mark far below.
  for (int i = 0; i < 30; ++i) added.push_back({20 + i * 30, 480, 20 + i * 30 + 24, 506});
  added.push_back({760, 570, 776, 586});
  for (const PixelRect& r : added) region.add(r);
  EXPECT_LE(region.rects().size(), static_cast<size_t>(UpdateRegion::kMaxRects));
  long long covered = 0;
  for (const PixelRect& r : region.rects()) covered += r.area();
  // The limit is 120,000 pixels. The whole row of characters as one rectangle, from x 20 to 914
  // and 26 high, takes 23,244.
  EXPECT_LT(covered, 800LL * 600 / 4) << "merging must not grow towards the whole frame";
  // Each added rectangle must lie wholly inside a single kept one, which is stricter than being
  // covered by several together.
  for (const PixelRect& r : added) {
    bool inside = false;
    for (const PixelRect& got : region.rects())
      inside |= got.left <= r.left && got.top <= r.top && got.right >= r.right && got.bottom >= r.bottom;
    EXPECT_TRUE(inside) << r.left << "," << r.top;
  }
  std::vector<PixelRect> taken;
  region.takeInto(taken);
  EXPECT_TRUE(region.empty());
  EXPECT_FALSE(taken.empty());
}

TEST(FrameScaler, ClicksInA1920x1080WindowMapToTheGamePixelUnderThem) {
  struct Case {
    ScaleMode mode;
    int gameW, gameH;
    FrameBox box;
    // Output points and the game pixels they land on; -1: in the letterbox.
    std::vector<std::array<int, 4>> clicks;
  };
  // The boxes follow from the smaller of the two axis ratios. For 800x600 that is 1080 / 600 =
  // 1.8, giving 1440x1080 with (1920 - 1440) / 2 = 240 left at each side; WholeFactors rounds down
  // to 1. Clicks count from the middle of the output pixel: at 2.25, column 242 is 2.5 / 2.25 =
  // 1.11, game pixel 1, where its left edge would give 0.
  const Case cases[] = {
      {ScaleMode::Sharp, 800, 600, {240, 0, 1440, 1080},
       {{240, 0, 0, 0}, {960, 540, 400, 300}, {1679, 1079, 799, 599}, {239, 500, -1, -1}, {1680, 10, -1, -1}}},
      {ScaleMode::Smooth, 800, 600, {240, 0, 1440, 1080},
       {{240, 0, 0, 0}, {241, 1, 0, 0}, {242, 2, 1, 1}, {1679, 1079, 799, 599}}},
      {ScaleMode::WholeFactors, 800, 600, {560, 240, 800, 600},
       {{560, 240, 0, 0}, {960, 540, 400, 300}, {1359, 839, 799, 599}, {559, 240, -1, -1}, {700, 239, -1, -1}}},
      {ScaleMode::Sharp, 640, 480, {240, 0, 1440, 1080},
       {{240, 0, 0, 0}, {241, 1, 0, 0}, {242, 2, 1, 1}, {1679, 1079, 639, 479}, {960, 540, 320, 240}}},
      {ScaleMode::WholeFactors, 640, 480, {320, 60, 1280, 960},
       {{320, 60, 0, 0}, {321, 61, 0, 0}, {322, 62, 1, 1}, {1599, 1019, 639, 479}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(modeName(c.mode)) + " " + std::to_string(c.gameW));
    FrameBox box = platform::fitFrame(1920, 1080, c.gameW, c.gameH, c.mode);
    EXPECT_EQ(box.x, c.box.x);
    EXPECT_EQ(box.y, c.box.y);
    EXPECT_EQ(box.w, c.box.w);
    EXPECT_EQ(box.h, c.box.h);
    for (const auto& click : c.clicks) {
      // No case expects -9, so a coordinate that outputToGame fails to set shows up as a mismatch.
      int gx = -9, gy = -9;
      bool inside = platform::outputToGame(box, c.gameW, c.gameH, click[0], click[1], gx, gy);
      EXPECT_EQ(inside, click[2] >= 0) << click[0] << "," << click[1];
      if (click[2] >= 0) {
        EXPECT_EQ(gx, click[2]) << click[0] << "," << click[1];
        EXPECT_EQ(gy, click[3]) << click[0] << "," << click[1];
      }
    }

    // Every output pixel of the picture shows mostly the game pixel a click there lands on.
    Bgr frame = stripes(c.gameW, c.gameH);
    FrameScaler scaler;
    scaler.configure(box, c.gameW, c.gameH, c.mode);
    Output out(1920, 1080);
    scaler.draw(frame.bytes.data(), frame.stride(), {0, 0, c.gameW, c.gameH}, out.bytes(), 1920 * 4);
    // Mismatches are counted and checked once, because an expectation for each of the two million
    // output pixels could flood the log.
    int wrong = 0;
    for (int oy = 0; oy < 1080; ++oy)
      for (int ox = 0; ox < 1920; ++ox) {
        int gx = 0, gy = 0;
        if (!platform::outputToGame(box, c.gameW, c.gameH, ox, oy, gx, gy)) {
          wrong += out.at(ox, oy) != 0;  // the letterbox stays black
          continue;
        }
        int blue = static_cast<int>(out.at(ox, oy) & 0xFF), green = static_cast<int>((out.at(ox, oy) >> 8) & 0xFF);
        // Values from 127 to 129 are an even mix and pass either way. Otherwise bright must mean
        // an even game column: at 2.25, output column 2 of the picture spans game x 0.89 to 1.33,
        // three quarters of it in column 1, so blue must be dark there.
        bool blueOk = std::abs(blue - 128) <= 1 || (blue > 128) == (gx % 2 == 0);
        bool greenOk = std::abs(green - 128) <= 1 || (green > 128) == (gy % 2 == 0);
        wrong += !(blueOk && greenOk);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(FrameScaler, SharpScalingBlendsOnlyAtPixelEdgesAndWholeFactorsNever) {
  Bgr frame = stripes(640, 480);
  struct Case {
    ScaleMode mode;
    int outW, outH;
    // The share of the picture's pixels that are not a pure colour of a stripe.
    double maxBlendedShare, minBlendedShare;
  };
  const Case cases[] = {
      {ScaleMode::WholeFactors, 1920, 1080, 0.0, 0.0},
      {ScaleMode::Sharp, 1280, 960, 0.0, 0.0},   // a whole factor: nothing to smooth
      // 2.25: only the output pixels that an edge crosses (a third of each axis) mix two colours.
      {ScaleMode::Sharp, 1920, 1080, 0.6, 0.5},
      {ScaleMode::Smooth, 1920, 1080, 1.0, 0.95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(modeName(c.mode)) + " " + std::to_string(c.outW));
    FrameBox box = platform::fitFrame(c.outW, c.outH, 640, 480, c.mode);
    FrameScaler scaler;
    scaler.configure(box, 640, 480, c.mode);
    Output out(c.outW, c.outH);
    scaler.draw(frame.bytes.data(), frame.stride(), {0, 0, 640, 480}, out.bytes(), c.outW * 4);
    long long blended = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
      for (int x = box.x; x < box.x + box.w; ++x) {
        uint32_t px = out.at(x, y);
        int blue = px & 0xFF, green = (px >> 8) & 0xFF;
        // The stripes hold only 0 and 255 in blue and green, so any other value is a mix. A pixel
        // mixed in both channels counts once.
        blended += (blue != 0 && blue != 255) || (green != 0 && green != 255);
      }
    double share = static_cast<double>(blended) / (static_cast<double>(box.w) * box.h);
    EXPECT_LE(share, c.maxBlendedShare);
    EXPECT_GE(share, c.minBlendedShare);
  }
}

TEST(FrameScaler, RedrawingAChangedRectangleEqualsDrawingTheWholeFrame) {
  const std::pair<ScaleMode, std::array<int, 2>> outputs[] = {
      {ScaleMode::Sharp, {800, 600}},        {ScaleMode::Sharp, {1920, 1080}}, {ScaleMode::Smooth, {1366, 768}},
      {ScaleMode::WholeFactors, {1920, 1200}}, {ScaleMode::Sharp, {500, 420}},
  };
  // These are game pixels: a corner, a small block, the last column and a single row. They are
  // applied one after another to the same output, so an error at any edge remains until the final
  // comparison.
  const PixelRect changes[] = {{0, 0, 1, 1}, {380, 500, 396, 516}, {799, 0, 800, 600}, {100, 37, 531, 38}};
  for (const auto& [mode, size] : outputs) {
    SCOPED_TRACE(std::string(modeName(mode)) + " " + std::to_string(size[0]));
    FrameBox box = platform::fitFrame(size[0], size[1], 800, 600, mode);
    FrameScaler scaler;
    scaler.configure(box, 800, 600, mode);
    Bgr frame = noise(800, 600, 1);
    Output incremental(size[0], size[1]);
    scaler.draw(frame.bytes.data(), frame.stride(), {0, 0, 800, 600}, incremental.bytes(), size[0] * 4);
    Bgr other = noise(800, 600, 2);
    for (const PixelRect& r : changes) {
      for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(frame.at(r.left, y), other.at(r.left, y), static_cast<size_t>(r.width()) * 3);
      // The rectangle returned is in output pixels. It must not be empty even when shrinking: in
      // the 500x420 output a game pixel is only 0.625 wide, yet changing one has to redraw
      // something. Where scaling blends, the output pixels shared with neighbours must be redrawn
      // too, or the final comparison fails.
      PixelRect drawn = scaler.draw(frame.bytes.data(), frame.stride(), r, incremental.bytes(), size[0] * 4);
      EXPECT_FALSE(drawn.empty());
      EXPECT_GE(drawn.left, box.x);
      EXPECT_LE(drawn.right, box.x + box.w);
    }
    Output whole(size[0], size[1]);
    scaler.draw(frame.bytes.data(), frame.stride(), {0, 0, 800, 600}, whole.bytes(), size[0] * 4);
    // Compares the entire buffers, so a stray write into the letterbox by a partial redraw is
    // caught as well.
    EXPECT_EQ(incremental.pixels, whole.pixels);
  }
}

TEST(FrameScaler, UnscaledRowsConvertByteForByteAtEveryLength) {
  Bgr frame = noise(41, 1, 3);
  // Running through every length from 0 to 41 also covers the leftover pixels of a conversion that
  // works in blocks.
  for (int length = 0; length <= 41; ++length) {
    // The one extra element holds a marker, which shows whether the conversion writes past the
    // requested length.
    std::vector<uint32_t> out(static_cast<size_t>(length) + 1, 0xDEADBEEF);
    platform::bgrToXrgb(frame.bytes.data(), out.data(), length);
    for (int i = 0; i < length; ++i) {
      const uint8_t* p = frame.at(i, 0);
      // The top byte is masked off because its value is not part of the check. Blue lands lowest:
      // bytes 1, 2, 3 become 0x030201.
      ASSERT_EQ(out[static_cast<size_t>(i)] & 0xFFFFFFu, p[0] | (p[1] << 8u) | (p[2] << 16u)) << length << " " << i;
    }
    EXPECT_EQ(out[static_cast<size_t>(length)], 0xDEADBEEFu) << "wrote past the row at " << length;
  }
}
