// The scene tests' fixture: a screen of a chosen size with the engine pictures, the scene's tags
// and its scene control, images served from memory, traces collected, and the engine clock in virtual mode.
// Tags are run through the dispatcher step by step.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/report.h"
#include "engine/graphics/picture.h"

namespace scene_test {

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { setUpScene(640, 480); }
  void TearDown() override;
  void setUpScene(int32_t width, int32_t height);

  // Puts `tag` into the command buffer with command code `tagCode` and runs interpreter steps
  // until the code is 1 or 6001, advancing the clock by `msPerStep` after each step that leaves
  // it running. Returns the number of steps.
  int runTag(uint16_t tagCode, const std::string& tag, uint32_t msPerStep = 1, int maxSteps = 200000);
  // One interpreter step with the current code.
  void step();

  bool traced(TraceLevel level, const std::string& utf8) const;

 public:
  void addImage(const std::string& name, std::vector<uint8_t> bytes) { images[name] = std::move(bytes); }

  std::map<std::string, std::vector<uint8_t>> images;  // what the image lookup serves
  std::vector<std::pair<std::string, int>> lookups;     // names asked for, with the record flag
  std::vector<std::pair<TraceLevel, std::string>> traces;  // UTF-8
  std::vector<std::pair<int, std::string>> errors;      // code, UTF-8
};

// Fills every pixel with pseudo-random bytes.
void fillNoise(Picture& picture, uint32_t seed);
// The pixel at (x, y) as 0xRRGGBB.
uint32_t colourAt(const Picture& picture, int32_t x, int32_t y);
// Same size and the same pixel bytes (padding aside).
bool samePixels(const Picture& a, const Picture& b);
// Holds the skip key down (or releases it).
void setSkipKey(bool held);
// A 24-bit BMP file of one colour (0xRRGGBB).
std::vector<uint8_t> solidBmp(int32_t width, int32_t height, uint32_t colour);
// A GRD file of one colour whose alpha is 255 inside the ellipse of the picture and 0 outside.
std::vector<uint8_t> roundGrd(int32_t width, int32_t height, uint32_t colour);

}  // namespace scene_test
