// Frame timing of the two small animations of the message window: the click mark that blinks at
// a page end and the mouse cursor. Both advance one frame when their period has passed and wrap
// after their last frame; waits use `msUntilNextFrame` to sleep exactly until the next change.
#pragma once
#include <atomic>
#include <cstdint>

struct FrameTimer {
  std::atomic<int32_t> frame{0};
  std::atomic<uint32_t> lastChange{0};

  // Advances when more than `periodMs` has passed since the last change; the frame after
  // `lastFrame` is 0. Returns true when the frame changed.
  bool step(uint32_t now, uint32_t periodMs, int32_t lastFrame);
  // Milliseconds until `step` will change the frame (at least 1).
  uint32_t msUntilNextFrame(uint32_t now, uint32_t periodMs) const;
  void reset(uint32_t now) {
    frame = 0;
    lastChange = now;
  }
};
