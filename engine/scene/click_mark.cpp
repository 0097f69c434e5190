/*
 * Steps a frame counter by elapsed milliseconds; both differences are unsigned, so the timing
 * stays right when the millisecond clock wraps past zero.
 */
#include "engine/scene/click_mark.h"

bool FrameTimer::step(uint32_t now, uint32_t periodMs, int32_t lastFrame) {
  if (now - lastChange.load() <= periodMs) return false;
  lastChange = now;
  int32_t next = frame.load() + 1;
  frame = (next > lastFrame || next < 0) ? 0 : next;
  return true;
}

uint32_t FrameTimer::msUntilNextFrame(uint32_t now, uint32_t periodMs) const {
  uint32_t passed = now - lastChange.load();
  return passed > periodMs ? 1 : periodMs - passed + 1;
}
