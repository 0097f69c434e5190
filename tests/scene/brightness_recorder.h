// A window for the flash tests: every presented box is copied into its frame, as the main window
// does, and the frame's mean brightness (0 to 255) is recorded with the engine time after each
// present. Flashes are counted as the usual guideline for flashing content counts them: a pair of
// opposing changes of the mean brightness of at least a tenth of the range, per second.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/graphics/present_target.h"

namespace scene_test {

class BrightnessRecorder : public PresentTarget {
 public:
  void present(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y, int32_t w,
               int32_t h) override;
  void setFullScreen(bool) override {}

  // The most flashes that start within any one second.
  int mostFlashesInASecond() const;
  double brightest() const;

  std::vector<std::pair<uint32_t, double>> frames;  // engine time, mean brightness

 private:
  int32_t width_ = 0, height_ = 0;
  std::vector<uint8_t> frame_;  // BGR rows of 3 × width_ bytes
};

}  // namespace scene_test
