// Feeds arbitrary attribute text to the scene's tags on a small screen and runs each to its end
// (or a step limit): sizes, rectangles, buffer numbers, transition records and colours from a
// scenario must never make a blit or copy leave its pictures. The first byte picks the tag. A
// button is then hovered and clicked at its own rectangle, so that all three looks are drawn.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/quiet_reports.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/picture_limits.h"
#include "engine/scene/buttons.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/engine.h"
#include "engine/core/report.h"
#include "platform/clock.h"
#include "engine/engine.h"

namespace {
const char* const kTags[] = {"BACKGROUND", "BGLOAD", "BGCOPY", "MAKEBUF", "ERASEBUF", "CHAR",
                             "CHARALIAS",  "FLASH",  "KICK",   "EFFECT",   "BUTTON"};
const uint16_t kCodes[] = {code::Background, code::BgLoad, code::BgCopy, code::MakeBuf, code::EraseBuf,
                           code::Char,       code::CharAlias, code::Flash, code::Kick,  code::Effect,
                           code::Button};

// One 9 × 5 BMP under every name that ends in "BMP".
bool serve(const char* name, void*, int, std::vector<uint8_t>& out) {
  const size_t n = std::strlen(name);
  if (n < 3 || std::strcmp(name + n - 3, "BMP") != 0) return false;
  out.assign(54 + 28 * 5, 0x40);
  out[0] = 'B';
  out[18] = 9, out[19] = out[20] = out[21] = 0;
  out[22] = 5, out[23] = out[24] = out[25] = 0;
  out[28] = 24, out[29] = 0;
  return true;
}

// What the process keeps for every input: the clock and the graphics library's settings.
bool setUpProcess() {
  platform::setVirtualClock(true);
  setPictureSizeLimit(128 * 128);
  initLibrary(false, 48, 36);
  setImageLookup(serve, nullptr, "");
  return true;
}

// What every input's engine starts with.
void setUpEngine() {
  engine().config.screenWidth = 48;
  engine().config.screenHeight = 36;
  createEnginePictures();
  silenceReports();
  // Two buffers with pictures: sources for the copies and the buttons' looks.
  externalBuffer(1)->create(48, 36, 0);
  externalBuffer(2)->create(16, 8, 0);
  buildTagTable();
  registerSceneTags();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUpProcess();
  (void)ready;
  if (size < 1) return 0;
  Engine running;  // every input starts from a fresh scene
  setUpEngine();
  const size_t tag = data[0] % (sizeof kCodes / sizeof kCodes[0]);
  std::string text = std::string(kTags[tag]) + " " + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  text = text.substr(0, std::min<size_t>(text.find('\0'), engine().state.commandBuffer.size() - 1));
  std::memcpy(engine().state.commandBuffer.data(), text.c_str(), text.size() + 1);
  setState(kCodes[tag], mode::Script);
  for (int step = 0; step < 3000; ++step) {
    dispatchStep();
    const uint16_t now = getCommandCode();
    if (now == code::Next || now == code::Stopped) break;
    platform::advanceMs(7);
  }
  for (int32_t i = 0; i < engine().buttons.count; ++i) {
    const BlitRect& r = engine().buttons.records[static_cast<size_t>(i)].draw;
    engine().input.setPointerPosition(r.x, r.y);
    pollButtons(engine());
    pollButtons(engine(), true);
    engine().input.setPointerPosition(-1, -1);
    pollButtons(engine());
  }
  setState(code::Next, mode::Script);
  return 0;
}
