// The clock wipe's sectors: together they cover the screen exactly once, they follow each other
// clockwise from twelve o'clock, and each variant fills them in its order.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions.h"
#include "engine/script/interpreter.h"
#include "tests/scene/scene_test_support.h"
#include "engine/engine.h"

namespace scene_test {
namespace {

// Checks the 32 sectors from clockSectors first as pure geometry, then as drawn by a running
// BACKGROUND tag. A sector is a list of one-pixel-wide runs along a row or a column, from
// inclusive and to exclusive. The helper here replays the runs into a hit count for each pixel,
// skipping positions off the screen, so a gap shows as 0 and an overlap as 2. The variant tests
// then step the tag and compare the finished sectors with the expected order.
std::vector<int> coverage(int32_t width, int32_t height) {
  std::vector<int> hits(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (const auto& sector : engine().transitions.clockSectors(width, height))
    for (const ClockSpan& s : sector)
      for (int32_t v = s.from; v < s.to; ++v) {
        // With column set, fixed is x and v runs down; otherwise fixed is y and v runs across. A
        // column run with fixed 5, from 2 and to 4 covers 5,2 and 5,3.
        const int32_t x = s.column ? s.fixed : v, y = s.column ? v : s.fixed;
        if (x >= 0 && y >= 0 && x < width && y < height) ++hits[static_cast<size_t>(y) * width + x];
      }
  return hits;
}

TEST(ClockWipe, SectorsCoverEveryPixelOnceOnAnyScreen) {
  // Odd, upright and tiny sizes test the rounding at the centre and the edges. On 1 by 1 a single
  // sector may own the pixel and the rest must cover nothing.
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}, std::pair{641, 479},
                            std::pair{333, 251}, std::pair{480, 640}, std::pair{17, 9}, std::pair{7, 3},
                            std::pair{1, 1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const std::vector<int> hits = coverage(w, h);
    for (size_t i = 0; i < hits.size(); ++i)
      ASSERT_EQ(hits[i], 1) << "pixel " << i % w << "," << i / w;
  }
}

// The angle of each sector's centre of mass, clockwise from straight up, grows with its number.
TEST(ClockWipe, SectorsRunClockwiseFromTwelve) {
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{333, 251}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const auto& sectors = engine().transitions.clockSectors(w, h);
    // Lies below the smallest possible angle, so sector 0 passes even if its angle is close to
    // zero.
    double previous = -1;
    for (size_t n = 0; n < 32; ++n) {
      double sx = 0, sy = 0, count = 0;
      for (const ClockSpan& s : sectors[n])
        for (int32_t v = s.from; v < s.to; ++v) {
          sx += (s.column ? s.fixed : v) + 0.5 - w / 2.0;
          sy += (s.column ? v : s.fixed) + 0.5 - h / 2.0;
          ++count;
        }
      ASSERT_GT(count, 0) << "sector " << n << " is empty";
      // The arguments are turned round and y is negated because rows grow downwards: straight up
      // gives 0 and right gives a quarter turn. The left half comes out negative and is lifted by
      // a full turn below.
      double angle = std::atan2(sx / count, -sy / count);
      if (angle < 0) angle += 2 * M_PI;
      EXPECT_GT(angle, previous) << "sector " << n;
      previous = angle;
    }
  }
}

class ClockVariants : public SceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClockVariants, FillOneSectorPerStepInTheVariantsOrder) {
  const int variant = GetParam();
  std::vector<int> expected;
  // Variant 0 counts 0 to 31 and variant 1 counts back from 31. Variant 2 starts at the bottom
  // with 16 to 31, then 0 to 15. Variant 3 runs 15 down to 0, then 31 down to 16.
  for (int i = 0; i < 32; ++i) {
    if (variant == 0) expected.push_back(i);
    else if (variant == 1) expected.push_back(31 - i);
    else if (variant == 2) expected.push_back((16 + i) % 32);
    else expected.push_back(i < 16 ? 15 - i : 47 - i);
  }
  ASSERT_GT(externalBuffer(1)->create(sceneWidth(), sceneHeight(), 0), 0);
  externalBuffer(1)->fill(nullptr, 0xFFFFFF);
  engine().pictures.ScreenPicture.clear();
  std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "BACKGROUND SRC=1 FADE=%d", 48 + variant);
  setState(code::Background, mode::Script);
  // This first step starts the transition and completes no sector; the 32 steps of the loop fill
  // one each.
  step();
  const auto& sectors = engine().transitions.clockSectors(sceneWidth(), sceneHeight());
  auto filled = [&](int n) {
    for (const ClockSpan& s : sectors[static_cast<size_t>(n)]) {
      const int32_t x = s.column ? s.fixed : s.from, y = s.column ? s.from : s.fixed;
      if (engine().pictures.ScreenPicture.pixelAt(x, y)[0] != 255) return false;
    }
    return true;
  };
  for (int i = 0; i < 32; ++i) {
    step();
    for (int n = 0; n < 32; ++n) {
      bool done = false;
      // A sector must be complete exactly when its number is among the first i + 1 entries, so
      // filling too early fails as well as filling too late.
      for (int k = 0; k <= i; ++k) done = done || expected[static_cast<size_t>(k)] == n;
      ASSERT_EQ(filled(n), done) << "after step " << i << ", sector " << n;
    }
  }
  EXPECT_EQ(getCommandCode(), code::Next);
}

INSTANTIATE_TEST_SUITE_P(All, ClockVariants, ::testing::Range(0, 4));

}  // namespace
}  // namespace scene_test
