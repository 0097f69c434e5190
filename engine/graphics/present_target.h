// The window a composed frame is presented in. The shell implements it for the main window; each
// copy of the library (the engine's, the extension module's) has its own, installed at start-up.
// present runs on the game thread and on the UI thread's repaint, under the library's present
// lock; setFullScreen runs outside it on the thread that asks. Without a window (tests, tools)
// the null target shows nothing, and presentation only records what would have been copied.
#pragma once
#include <cstdint>

class PresentTarget {
 public:
  virtual ~PresentTarget() = default;
  // Copies the box (x, y, w, h) of the picture (BGR rows of `stride` bytes) to the window.
  virtual void present(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y,
                       int32_t w, int32_t h) = 0;
  virtual void setFullScreen(bool on) = 0;
};

class NullPresentTarget : public PresentTarget {
 public:
  void present(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void setFullScreen(bool) override {}
};
