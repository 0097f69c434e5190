// The library's set-up: screen size, the chosen row blend, the mode constants, the view rectangle
// and the window the composed frame is presented in, and the message font.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/graphics/blit.h"
#include "engine/graphics/library_state.h"

// The one state of this copy of the library (see library_state.h for why it is process-wide).
LibraryState& libraryState() {
  static LibraryState state;
  return state;
}

void initLibrary(bool vectorBlend, int32_t screenWidth, int32_t screenHeight) {
  LibraryState& lib = libraryState();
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

int32_t libraryScreenWidth() { return libraryState().screenWidth; }
int32_t libraryScreenHeight() { return libraryState().screenHeight; }
const BlitModes& blitModes() { return libraryState().modes; }
RowBlend rowBlend() { return libraryState().rowBlend; }

void setPresentTarget(PresentTarget* target) {
  LibraryState& lib = libraryState();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  lib.target = target ? target : &lib.nullTarget;
}

void setViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  LibraryState& lib = libraryState();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  lib.viewLeft = left;
  lib.viewTop = top;
  lib.viewRight = right;
  lib.viewBottom = bottom;
}

void getViewRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
  LibraryState& lib = libraryState();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  left = lib.viewLeft;
  top = lib.viewTop;
  right = lib.viewRight;
  bottom = lib.viewBottom;
}

bool presentRegion(const Picture& screen, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  LibraryState& lib = libraryState();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  // The update region's box within the view, and within the picture so the copy stays inside it.
  left = std::max({left, lib.viewLeft, 0});
  top = std::max({top, lib.viewTop, 0});
  right = std::min({right, lib.viewRight, screen.width()});
  bottom = std::min({bottom, lib.viewBottom, screen.height()});
  if (left >= right || top >= bottom || screen.pixels() == nullptr) return false;
  lib.lastBox = {left, top, right - left, bottom - top};
  lib.presented = true;
  lib.target->present(screen.pixels(), screen.stride(), screen.width(), screen.height(), left, top, right - left,
                      bottom - top);
  return true;
}

bool lastPresentedBox(BlitRect& box) {
  LibraryState& lib = libraryState();
  std::lock_guard<std::mutex> hold(lib.presentLock);
  if (lib.presented) box = lib.lastBox;
  return lib.presented;
}

// Full screen is the desktop's: the window covers the screen with the frame letterboxed, and the
// display mode is never changed, so other windows keep their places.
static void setFullScreen(bool on) {
  LibraryState& lib = libraryState();
  std::unique_lock<std::mutex> hold(lib.presentLock);
  PresentTarget* target = lib.target;
  hold.unlock();
  target->setFullScreen(on);
}

void enterFullScreen() { setFullScreen(true); }
void leaveFullScreen() { setFullScreen(false); }

FontHandle makeFont(const FontSpec& spec) {
  const std::string_view face(spec.face, strnlen(spec.face, sizeof spec.face));
  return platform::Font::open(face, spec.height, spec.weight);
}
