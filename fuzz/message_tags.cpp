// Feeds arbitrary attribute text to the message window's tags (MSGOPEN, FONT, /FONT, LOCATE,
// SELECT, INPUT, MSGCLOSE) in a built-in window on a small screen, one tag per line, each run to
// its end (or a step limit) with a click or a Return now and then: types, margins, colours, font
// sizes, positions, choice texts and input fields from a scenario must never make the window draw
// outside its pictures. The first byte of a line picks the tag.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/report.h"
#include "engine/engine.h"
#include "fuzz/quiet_reports.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/picture_limits.h"
#include "engine/scene/screen_pictures.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "platform/clock.h"

namespace {
const char* const kTags[] = {"MSGOPEN", "FONT", "/FONT", "LOCATE", "SELECT", "INPUT", "MSGCLOSE"};
const uint16_t kCodes[] = {code::MsgOpen, code::Font,  code::FontEnd, code::Locate,
                           code::Select,  code::Input, code::MsgClose};
constexpr size_t kLines = 8;
constexpr int kSteps = 400;

bool setUpProcess() {
  platform::setVirtualClock(true);
  setPictureSizeLimit(256 * 256);
  initLibrary(false, 64, 48);
  return true;
}

void setUpEngine() {
  engine().config.screenWidth = 64;
  engine().config.screenHeight = 48;
  engine().config.headless = true;
  silenceReports();
  createEnginePictures();
  buildTagTable();
  registerScriptTags();
  registerMessageTags();
  engine().input.windowActive = 1;
}

// A click (or, every other time, Return) for tags that wait for the player.
void answer(int step) {
  engine().input.change(
      [](InputFlags& f, void* which) {
        if (which != nullptr) f.returnKey = 1;
        else f.click = 1;
      },
      step % 2 ? &step : nullptr);
}

void runTag(uint16_t tagCode, const std::string& text) {
  std::string tag = text.substr(0, std::min(text.size(), engine().state.commandBuffer.size() - 1));
  engine().state.commandBuffer.fill(0);
  std::memcpy(engine().state.commandBuffer.data(), tag.data(), tag.size());
  setState(tagCode, mode::Script);
  for (int step = 0; step < kSteps; ++step) {
    dispatchStep();
    const uint16_t now = getCommandCode();
    if (now == code::Next || now == code::Stopped || getMode() != mode::Script) break;
    if (step % 50 == 49) answer(step / 50);
    platform::advanceMs(16);
  }
  setState(code::Next, mode::Script);
}
}  // namespace

// fontconfig drops a little memory once, when the first font is matched: not the engine's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUpProcess();
  (void)ready;
  Engine running;  // every input starts from a fresh window
  setUpEngine();
  std::string input(reinterpret_cast<const char*>(data), size);
  input = input.substr(0, input.find('\0'));
  size_t at = 0;
  for (size_t line = 0; line < kLines && at < input.size(); ++line) {
    size_t end = std::min(input.find('\n', at), input.size());
    const size_t tag = static_cast<uint8_t>(input[at]) % (sizeof kCodes / sizeof kCodes[0]);
    runTag(kCodes[tag], std::string(kTags[tag]) + " " + input.substr(at + 1, end - at - (end > at ? 1 : 0)));
    at = end + 1;
  }
  engine().messageWindow.reset();
  return 0;
}
