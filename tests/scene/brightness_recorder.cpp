/*
 * Keeps its own copy of the presented picture and turns it into a series of timed brightness
 * values, one for each present. Both queries read that series alone, so they can be asked at any
 * point, and an empty series gives 0 from either.
 */
#include "tests/scene/brightness_recorder.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace scene_test {

void BrightnessRecorder::present(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x,
                                 int32_t y, int32_t w, int32_t h) {
  // A new size starts from black, so parts not yet presented count as 0 in the mean.
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  }
  for (int32_t row = y; row < y + h; ++row)
    std::memcpy(&frame_[(static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3],
                pixels + static_cast<ptrdiff_t>(row) * stride + 3 * x, 3 * static_cast<size_t>(w));
  uint64_t sum = 0, count = 0;
  for (int32_t row = 0; row < height_; row += 8)
    for (int32_t col = 0; col < width_; col += 8) {
      const uint8_t* p = &frame_[(static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)) * 3];
      // The weights add up to 100, so a white pixel gives 255 and the mean keeps that range.
      sum += (p[0] * 11u + p[1] * 59u + p[2] * 30u) / 100u;
      ++count;
    }
  frames.push_back({platform::nowMs(), count == 0 ? 0 : static_cast<double>(sum) / static_cast<double>(count)});
}

int BrightnessRecorder::mostFlashesInASecond() const {
  std::vector<uint32_t> swings;  // times of the changes of direction of at least 25.5
  double anchor = frames.empty() ? 0 : frames[0].second;
  int direction = 0;
  for (const auto& [at, level] : frames) {
    int now = level > anchor + 25.5 ? 1 : level < anchor - 25.5 ? -1 : 0;
    if (now != 0) {
      if (now != direction) swings.push_back(at);
      direction = now;
      anchor = level;
    } else if ((direction > 0 && level > anchor) || (direction < 0 && level < anchor)) {
      anchor = level;  // still going the same way: the extreme moves on
    }
  }
  int most = 0;
  for (size_t i = 0; i < swings.size(); ++i) {
    size_t j = i;
    while (j < swings.size() && swings[j] - swings[i] < 1000) ++j;
    // Swings at 100, 200, 300 and 400 ms give 4 / 2 = 2 flashes; an odd swing left over has no
    // partner and is dropped.
    most = std::max(most, static_cast<int>((j - i) / 2));
  }
  return most;
}

double BrightnessRecorder::brightest() const {
  double most = 0;
  for (const auto& frame : frames) most = std::max(most, frame.second);
  return most;
}

}  // namespace scene_test
