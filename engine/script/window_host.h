// What the engine asks of the main window around it: messages for the window procedure, the
// display, the menus, the pointer, the system buttons' commands and video frames. The shell
// implements it. Calls come from any thread: the game thread, the sound and video threads, the
// auto-click threads and the UI thread. Without a main window (tests, tools) the null host
// delivers nothing, and callers that must get their work done do it themselves.
#pragma once
#include <cstdint>
#include <optional>

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // --- the window procedure ---
  // Queues a message for the UI thread; false when there is no main window to take it.
  virtual bool post(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
  // Runs a message through the window procedure and waits for its reply; empty when there is no
  // main window.
  virtual std::optional<intptr_t> send(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
  // A wait for the player began (on the waiting thread): the UI thread wakes up, as the
  // automation's next action may be due.
  virtual void playerWaitBegan() = 0;

  // --- the display and the menus ---
  virtual bool fullScreen() = 0;
  virtual void setFullScreen(bool on) = 0;
  // The scene title changed: the caption is rebuilt (engine().system.caption).
  virtual void captionChanged() = 0;
  // Enables or greys the save, load and back-to-title items; false when there is no menu.
  virtual bool setMenuItemsEnabled(bool enabled) = 0;
  // Enables or greys the screen switch, screen capture, version and help items (SYSTEM MENUMODE=).
  virtual void setSystemItemsEnabled(bool enabled) = 0;
  virtual int menuMode() = 0;  // 1 normal, 2 while the history view shows; 0 without a menu
  virtual void setMenuMode(int mode) = 0;
  // A module screen (engine modes 2, 3, 9, 10) is about to run on the screen picture.
  virtual void moduleScreenEntered() = 0;

  // --- the pointer ---
  // Moves the real pointer to (x, y) in game-screen coordinates.
  virtual void warpPointer(int32_t x, int32_t y) = 0;
  // Posts a left press and release to the main window; false when there is none, and the
  // caller then gives the click to the input mapping itself.
  virtual bool clickPointer() = 0;

  // --- the skinned window's system buttons ---
  virtual void systemMenu() = 0;  // SYSMENU: the module's system screen or the menu
  virtual void quickSave() = 0;   // QSAVE
  virtual void quickLoad() = 0;   // QLOAD
  virtual void hideWindow() = 0;  // HIDEMSG: as a right click

  // --- video, on the video's thread or the UI thread ---
  // A frame over the game picture; null pixels: the video has gone, show the game picture again.
  virtual void showVideoFrame(const uint8_t* bgr, int stride, int width, int height) = 0;
  virtual void showCursor(bool shown) = 0;
};

class NullWindowHost : public WindowHost {
 public:
  bool post(uint32_t, uintptr_t, intptr_t) override { return false; }
  std::optional<intptr_t> send(uint32_t, uintptr_t, intptr_t) override { return std::nullopt; }
  void playerWaitBegan() override {}
  bool fullScreen() override { return false; }
  void setFullScreen(bool) override {}
  void captionChanged() override {}
  bool setMenuItemsEnabled(bool) override { return false; }
  void setSystemItemsEnabled(bool) override {}
  int menuMode() override { return 0; }
  void setMenuMode(int) override {}
  void moduleScreenEntered() override {}
  void warpPointer(int32_t, int32_t) override {}
  bool clickPointer() override { return false; }
  void systemMenu() override {}
  void quickSave() override {}
  void quickLoad() override {}
  void hideWindow() override {}
  void showVideoFrame(const uint8_t*, int, int, int) override {}
  void showCursor(bool) override {}
};
