// The frame of a background transition kept from under the open message window.
#include "engine/scene/window_over_transition.h"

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
  // The flag is cleared before the window is looked for, so a frame held for an earlier transition
  // cannot be put back over the new one, even when no window is open and the function returns
  // early.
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
  // The copy must come before the window is drawn. The other way round, the kept frame would hold
  // the window, and the next step would work on it and have it drawn over again.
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
    copyPixels(pictures.FrameUnderWindow, pictures.ScreenPicture);
  } else {
    // After the last step nothing is copied, and putBackFrameUnderWindow leaves the screen alone
    // from here on.
    pictures.frameUnderWindowHeld = false;
  }
}
