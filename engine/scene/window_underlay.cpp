// The snapshot and the background transition's frame without the open message window.
#include "engine/scene/window_underlay.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"

namespace {

MessageWindow* openWindow() {
  MessageWindow* window = engine().messageWindow.get();
  return window != nullptr && window->isOpen() ? window : nullptr;
}

}  // namespace

bool liftWindowOffScreen() {
  ScreenPictures& pictures = engine().pictures;
  // Reset on every call, with or without an open window, so that each transition starts with no
  // held frame.
  pictures.frameUnderWindowHeld = false;
  MessageWindow* window = openWindow();
  if (window == nullptr) return false;
  window->restoreFromSnapshot(window->coveredArea());
  return true;
}

void holdFrameUnderWindow() {
  ScreenPictures& pictures = engine().pictures;
  MessageWindow* window = openWindow();
  if (window == nullptr) return;
  ensureScreenSize(pictures.FrameUnderWindow, 0);
  // Taken while the screen still shows the bare transition frame; drawFrame and redrawPage below
  // change the screen, not this copy.
  copyPixels(pictures.FrameUnderWindow, pictures.ScreenPicture);
  pictures.frameUnderWindowHeld = true;
  window->drawFrame(framePart::WindowOverScreen);
  window->redrawPage();
  markAll();
}

void putBackFrameUnderWindow() {
  ScreenPictures& pictures = engine().pictures;
  if (pictures.frameUnderWindowHeld) copyPixels(pictures.ScreenPicture, pictures.FrameUnderWindow);
}

void keepFrameUnderWindow(bool stillRunning) {
  ScreenPictures& pictures = engine().pictures;
  if (!pictures.frameUnderWindowHeld) return;
  if (stillRunning) {
    // The step has just changed the screen, which had no window on it, so this becomes the
    // starting point that the next putBackFrameUnderWindow restores.
    copyPixels(pictures.FrameUnderWindow, pictures.ScreenPicture);
  } else {
    pictures.frameUnderWindowHeld = false;
  }
}

void copyScreenBesideWindowToSnapshot() {
  ScreenPictures& pictures = engine().pictures;
  Picture& snapshot = pictures.SnapshotPicture;
  const Picture& screen = pictures.ScreenPicture;
  MessageWindow* window = openWindow();
  // With no open window there is nothing to leave out. With different sizes the row copies below
  // would not fit both pictures, so the whole screen is taken.
  if (window == nullptr || snapshot.width() != screen.width() || snapshot.height() != screen.height()) {
    copyPixels(snapshot, screen);
    return;
  }
  const BlitRect area = window->coveredArea();
  const int32_t w = screen.width();
  // Both edges are held inside the screen, and right never falls below left, so neither byte count
  // can go negative. On a 640-wide screen an area at x 600 with width 100 gives left 600 and right
  // 640, and the right-hand copy is 0 bytes.
  const int32_t left = std::clamp(area.x, 0, w), right = std::clamp(area.x + area.w, left, w);
  for (int32_t y = 0; y < screen.height(); ++y) {
    // The area's top and bottom need no clamping, since y only runs over rows the screen has.
    const bool covered = y >= area.y && y < area.y + area.h;
    if (!covered) {
      std::memcpy(snapshot.pixelAt(0, y), screen.pixelAt(0, y), 3 * static_cast<size_t>(w));
      continue;
    }
    std::memcpy(snapshot.pixelAt(0, y), screen.pixelAt(0, y), 3 * static_cast<size_t>(left));
    std::memcpy(snapshot.pixelAt(right, y), screen.pixelAt(right, y), 3 * static_cast<size_t>(w - right));
  }
}
