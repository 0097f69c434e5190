// The engine state word, the pause request, the redraw request and the update region.
#include "engine/engine.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/pause.h"
#include "engine/engine.h"

// The state word packs two halves: the low 16 bits hold the command code, the high 16 bits the
// mode. A word of 0x00031004 reads as code 0x1004 and mode 3.
uint16_t getCommandCode() { return static_cast<uint16_t>(engine().state.stateWord.load() & 0xFFFF); }
uint16_t getMode() { return static_cast<uint16_t>(engine().state.stateWord.load() >> 16); }

// Both halves go out in one store, so no reader can load a word with one half new and the other
// old.
void setState(uint16_t c, uint16_t m) { engine().state.stateWord.store((static_cast<uint32_t>(m) << 16) | c); }

void setCommandCode(uint16_t c) {
  uint16_t current = getCommandCode();
  if (current == code::BackgroundFade || current == code::CharFade || current == code::ModuleStep) {
    engine().sceneControl->copyScreenToSnapshot();
    markDirty(nullptr);
  } else if (current == code::Input) {
    // The text field's redraws draw the window again over the snapshot: it must not hold one.
    engine().sceneControl->copyScreenBesideWindowToSnapshot();
    markDirty(nullptr);
  }
  setState(c, getMode());
}

// While minimised the stored value is 0, which also drops a request that was still pending.
void requestRedraw(int32_t flag) { engine().state.redrawRequest.store(engine().state.minimised.load() ? 0 : flag); }

void askWholeScreenPresent() { engine().state.wholeScreenAsked.store(true); }

void markDirty(const CornerRect* rect) {
  if (rect) {
    engine().state.updateRegion.add(*rect);
  } else {
    engine().state.updateRegion.add(CornerRect{0, 0, engine().config.screenWidth, engine().config.screenHeight});
  }
}

int32_t getPauseRequest() {
  EngineState& s = engine().state;
  std::lock_guard guard(s.pauseLock);
  return s.pauseRequest;
}

void setPauseRequest(int32_t value) {
  EngineState& s = engine().state;
  {
    std::lock_guard guard(s.pauseLock);
    s.pauseRequest = value;
  }
  s.pauseChanged.notify_all();
  // Waits for the player end their turn on a pause request: wake them so that they answer it.
  if (value != 0) engine().input.wakeWaiters();
}

void waitPauseChange(uint32_t ms) {
  EngineState& s = engine().state;
  std::unique_lock lock(s.pauseLock);
  // Only a change after this point ends the wait early; one made before the call is already part
  // of `seen`.
  int32_t seen = s.pauseRequest;
  platform::waitForMs(s.pauseChanged, lock, ms, [&] { return s.pauseRequest != seen; });
}

bool pauseGameThread(uint32_t ms) {
  setPauseRequest(1);
  EngineState& s = engine().state;
  std::unique_lock lock(s.pauseLock);
  // Any value but 1 ends the wait: the 2 from answerPause, or a 0 set in the meantime. After a
  // timeout the request stays at 1, since nothing here takes it back.
  return platform::waitForMs(s.pauseChanged, lock, ms, [&] { return s.pauseRequest != 1; });
}

void answerPause() {
  EngineState& s = engine().state;
  {
    std::lock_guard guard(s.pauseLock);
    // Only a standing 1 becomes 2, so a late answer cannot revive a request that was already set
    // back to 0.
    if (s.pauseRequest == 1) s.pauseRequest = 2;
  }
  s.pauseChanged.notify_all();
}
