// The engine state word, the pause request, the redraw request and the update region.
#include <condition_variable>

#include "engine/script/hooks.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/pause.h"
#include "engine/engine.h"

namespace {
std::condition_variable pauseChanged;
}

uint16_t getCommandCode() { return static_cast<uint16_t>(gEngine.stateWord.load() & 0xFFFF); }
uint16_t getMode() { return static_cast<uint16_t>(gEngine.stateWord.load() >> 16); }

void setState(uint16_t c, uint16_t m) { gEngine.stateWord.store((static_cast<uint32_t>(m) << 16) | c); }

void setCommandCode(uint16_t c) {
  uint16_t current = getCommandCode();
  if (current == code::BackgroundFade || current == code::CharFade || current == code::Input ||
      current == code::ModuleStep) {
    if (gHooks.copyScreenToSnapshot) gHooks.copyScreenToSnapshot();
    markDirty(nullptr);
  }
  setState(c, getMode());
}

void requestRedraw(int32_t flag) { gEngine.redrawRequest.store(gEngine.minimised.load() ? 0 : flag); }

void markDirty(const CornerRect* rect) {
  if (rect) {
    gEngine.updateRegion.add(*rect);
  } else {
    gEngine.updateRegion.add(CornerRect{0, 0, engine().config.screenWidth, engine().config.screenHeight});
  }
}

int32_t getPauseRequest() {
  std::lock_guard guard(gEngine.pauseLock);
  return gEngine.pauseRequest;
}

void setPauseRequest(int32_t value) {
  {
    std::lock_guard guard(gEngine.pauseLock);
    gEngine.pauseRequest = value;
  }
  pauseChanged.notify_all();
  // Waits for the player end their turn on a pause request: wake them so that they answer it.
  if (value != 0) wakeInputWaiters();
}

void waitPauseChange(uint32_t ms) {
  std::unique_lock lock(gEngine.pauseLock);
  int32_t seen = gEngine.pauseRequest;
  platform::waitForMs(pauseChanged, lock, ms, [&] { return gEngine.pauseRequest != seen; });
}

bool pauseGameThread(uint32_t ms) {
  setPauseRequest(1);
  std::unique_lock lock(gEngine.pauseLock);
  return platform::waitForMs(pauseChanged, lock, ms, [&] { return gEngine.pauseRequest != 1; });
}

void answerPause() {
  {
    std::lock_guard guard(gEngine.pauseLock);
    if (gEngine.pauseRequest == 1) gEngine.pauseRequest = 2;
  }
  pauseChanged.notify_all();
}
