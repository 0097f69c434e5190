// The library's process-wide state: screen size, the chosen row blend, the mode constants, the
// view rectangle and the window the composed frame is presented in, and the message font.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/graphics/blit.h"

namespace {

struct Library {
  int32_t screenWidth = 640;
  int32_t screenHeight = 480;
  RowBlend rowBlend = blendRowPlain;
  BlitModes modes{blt::Key,   blt::KeySmooth, blt::KeyLuma,  blt::KeyEdge,  blt::Tint,
                  blt::Whiten, blt::Blend,    blt::Alpha,    blt::KeyBlend, blt::KeyScreen};
  PresentTarget target;
  // Presentation runs on the game thread and on the UI thread's repaint.
  std::mutex presentLock;
  int32_t viewLeft = 0, viewTop = 0, viewRight = 640, viewBottom = 480;
  bool presented = false;
  BlitRect lastBox;
};

Library& library() {
  static Library state;
  return state;
}

}  // namespace

void initLibrary(bool vectorBlend, int32_t screenWidth, int32_t screenHeight) {
  Library& lib = library();
  lib.screenWidth = screenWidth;
  lib.screenHeight = screenHeight;
  lib.rowBlend = vectorBlend && vectorBlendAvailable() ? blendRowVector : blendRowPlain;
  lib.modes = {blt::Key,   blt::KeySmooth, blt::KeyLuma, blt::KeyEdge,  blt::Tint,
               blt::Whiten, blt::Blend,    blt::Alpha,   blt::KeyBlend, blt::KeyScreen};
  std::lock_guard<std::mutex> hold(lib.presentLock);
  lib.viewLeft = 0;
  lib.viewTop = 0;
  lib.viewRight = screenWidth;
  lib.viewBottom = screenHeight;
  lib.presented = false;
}

int32_t libraryScreenWidth() { return library().screenWidth; }
int32_t libraryScreenHeight() { return library().screenHeight; }
const BlitModes& blitModes() { return library().modes; }
RowBlend rowBlend() { return library().rowBlend; }

void setPresentTarget(const PresentTarget& target) {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  lib.target = target;
}

void setViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  lib.viewLeft = left;
  lib.viewTop = top;
  lib.viewRight = right;
  lib.viewBottom = bottom;
}

void getViewRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  left = lib.viewLeft;
  top = lib.viewTop;
  right = lib.viewRight;
  bottom = lib.viewBottom;
}

bool presentRegion(const Picture& screen, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  // The update region's box within the view, and within the picture so the copy stays inside it.
  left = std::max({left, lib.viewLeft, 0});
  top = std::max({top, lib.viewTop, 0});
  right = std::min({right, lib.viewRight, screen.width()});
  bottom = std::min({bottom, lib.viewBottom, screen.height()});
  if (left >= right || top >= bottom || screen.pixels() == nullptr) return false;
  lib.lastBox = {left, top, right - left, bottom - top};
  lib.presented = true;
  if (lib.target.present != nullptr)
    lib.target.present(screen.pixels(), screen.stride(), screen.width(), screen.height(), left, top, right - left,
                       bottom - top);
  return true;
}

bool lastPresentedBox(BlitRect& box) {
  Library& lib = library();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  if (lib.presented) box = lib.lastBox;
  return lib.presented;
}

// Full screen is the desktop's: the window covers the screen with the frame letterboxed, and the
// display mode is never changed, so other windows keep their places.
static void setFullScreen(bool on) {
  Library& lib = library();
  std::unique_lock<std::mutex> hold(lib.presentLock);
  const PresentTarget target = lib.target;
  hold.unlock();
  if (target.setFullScreen != nullptr) target.setFullScreen(on);
}

void enterFullScreen() { setFullScreen(true); }
void leaveFullScreen() { setFullScreen(false); }

FontHandle makeFont(const FontSpec& spec) {
  const std::string_view face(spec.face, strnlen(spec.face, sizeof spec.face));
  return platform::Font::open(face, spec.height, spec.weight);
}
