/*
 * Builds a small in-memory engine for the scene tests and gives them pictures to compare.
 * setUpScene prepares the global engine state and points the image lookup and report sinks at the
 * running fixture, so that requests, traces and errors end up in its members. runTag then drives a
 * tag through the dispatcher under a virtual clock, and TearDown detaches the hooks again. The
 * remaining functions make noise frames and encoded images, and read or compare pixels as blue,
 * green, red bytes.
 */
#include "tests/scene/scene_test_support.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "engine/engine.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/engine.h"
#include "engine/core/report.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "tests/graphics/image_fixtures.h"
#include "engine/engine.h"

namespace scene_test {

namespace {
// The fixture that the lookup and the report sinks write to. They capture nothing and get no
// context pointer, so they reach it through this variable, which must be set for as long as they
// are installed.
SceneTest* current = nullptr;

// A request is logged before the search, so names that are not found appear in `lookups` too. The
// name must match the key given to addImage exactly, including its case.
bool serveImage(const char* name, void*, int record, std::vector<uint8_t>& out) {
  current->lookups.emplace_back(name, record);
  const auto found = current->images.find(name);
  if (found == current->images.end()) return false;
  out = found->second;
  return true;
}
}  // namespace

void SceneTest::setUpScene(int32_t width, int32_t height) {
  current = this;
  platform::setVirtualClock(true);
  engine().config.screenWidth = width;
  engine().config.screenHeight = height;
  // The screen size has to be in the configuration before the library and the engine pictures are
  // set up. If the pictures fail, the assertion returns from here and the hooks below are not
  // installed.
  initLibrary(false, width, height);
  ASSERT_EQ(createEnginePictures(), 1);
  ReportSinks sinks;
  // Engine messages arrive in Shift-JIS and are converted here, so that tests can compare them
  // with UTF-8 literals.
  sinks.traceLine = [](TraceLevel level, const std::string& text) {
    current->traces.emplace_back(level, platform::sjisToUtf8(text));
  };
  sinks.error = [](int code, const std::string& text) { current->errors.emplace_back(code, platform::sjisToUtf8(text)); };
  setReportSinks(sinks);
  setImageLookup(serveImage, nullptr, "");
  engine().transitions.settings = TransitionSettings{};
  setSkipKey(false);
  engine().input.clear();
  registerSceneTags();
  // Messages about missing images quote this name as the script that asked for them.
  std::snprintf(engine().state.openFileName.data(), engine().state.openFileName.size(), "%s", "TEST.TXT");
  setState(code::Next, mode::Script);
}

void SceneTest::TearDown() {
  setSkipKey(false);
  // The lookup and the sinks dereference `current`, so they are removed before it becomes null.
  setImageLookup(nullptr, nullptr, "");
  setReportSinks({});
  engine().state.updateRegion.clear();
  platform::setVirtualClock(false);
  current = nullptr;
}

// A transition can be resumed by passing the current code and the command buffer's own text: `tag`
// is a separate string by then, so writing it back does not overlap. With `msPerStep` 0 the clock
// moves just by what the engine itself waits, and `maxSteps` ends a transition that never
// finishes.
int SceneTest::runTag(uint16_t tagCode, const std::string& tag, uint32_t msPerStep, int maxSteps) {
  std::snprintf(engine().state.commandBuffer.data(), engine().state.commandBuffer.size(), "%s", tag.c_str());
  setState(tagCode, mode::Script);
  int steps = 0;
  while (steps < maxSteps) {
    step();
    ++steps;
    const uint16_t now = getCommandCode();
    if (now == code::Next || now == code::Stopped) break;
    platform::advanceMs(msPerStep);
  }
  return steps;
}

void SceneTest::step() { dispatchStep(); }

bool SceneTest::traced(TraceLevel level, const std::string& utf8) const {
  for (const auto& line : traces)
    if (line.first == level && line.second == utf8) return true;
  return false;
}

void fillNoise(Picture& picture, uint32_t seed) {
  // The same seed gives the same bytes on every run, so a failing comparison can be repeated. Rows
  // are filled to 3 × width, which leaves their padding alone.
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < picture.height(); ++y) {
    uint8_t* p = picture.pixelAt(0, y);
    for (int32_t i = 0; i < 3 * picture.width(); ++i) p[i] = static_cast<uint8_t>(rng());
  }
}

uint32_t colourAt(const Picture& picture, int32_t x, int32_t y) {
  // Pixels are stored blue first, so the bytes CC 66 33 give 0x3366CC.
  const uint8_t* px = picture.pixelAt(x, y);
  return px[0] | (px[1] << 8) | (px[2] << 16);
}

bool samePixels(const Picture& a, const Picture& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  // Rows are compared one by one because the padding between them may differ in equal pictures.
  for (int32_t y = 0; y < a.height(); ++y)
    if (std::memcmp(a.pixelAt(0, y), b.pixelAt(0, y), 3 * static_cast<size_t>(a.width())) != 0) return false;
  return true;
}

void setSkipKey(bool held) {
  // The callback is a plain function pointer, so the new value travels as a pointer to the
  // parameter.
  engine().input.change([](InputFlags& flags, void* on) { flags.skipKey = *static_cast<bool*>(on) ? 1 : 0; }, &held);
}

namespace {
gfx_test::Image solidImage(int32_t width, int32_t height, uint32_t colour) {
  gfx_test::Image image{width, height, {}, {}};
  image.bgr.resize(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < image.bgr.size(); i += 3) {
    image.bgr[i] = colour & 0xFF;
    image.bgr[i + 1] = (colour >> 8) & 0xFF;
    image.bgr[i + 2] = (colour >> 16) & 0xFF;
  }
  return image;
}
}  // namespace

std::vector<uint8_t> solidBmp(int32_t width, int32_t height, uint32_t colour) {
  return gfx_test::encodeBmp(solidImage(width, height, colour));
}

std::vector<uint8_t> roundGrd(int32_t width, int32_t height, uint32_t colour) {
  gfx_test::Image image = solidImage(width, height, colour);
  image.alpha.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Measures from the pixel's centre in units of the picture's sides, which makes the circle
      // of radius 0.5 an ellipse. For 300 × 400, pixel (150, 0) gives about 0.2488 and is opaque;
      // the corner (0, 0) gives nearly 0.5 and is transparent.
      const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
      image.alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          dx * dx + dy * dy <= 0.25 ? 255 : 0;
    }
  // The colour passes through a lossy JPEG, so decoded pixels may differ slightly from `colour`.
  // Exact checks should take the sprite's value from the loaded picture.
  return gfx_test::writeGrd(gfx_test::encodeJpeg(image, 95), gfx_test::encodeGrdAlpha(image.alpha, width, height));
}

}  // namespace scene_test
