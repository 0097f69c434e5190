// The main window on SDL2: it shows the engine's composed frame scaled into the window (aspect
// kept, see frame_scaler.h), refreshing only the parts that changed and at most once per display
// refresh, and turns mouse buttons, keys, the wheel and text input into WindowEvents for the engine's
// window procedure. With `headless` it uses SDL's offscreen driver and behaves the same.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_scaler.h"
#include "platform/window_magnifier.h"

namespace platform {

class WindowOverlay;
class SideWindow;

// Key codes are the Windows virtual-key numbers the engine's tables are written against.
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
              Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
              Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, F1 = 0x70;
constexpr int Pause = 0x13, Capital = 0x14, Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E, LWin = 0x5B,
              RWin = 0x5C, Apps = 0x5D, Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D,
              Decimal = 0x6E, Divide = 0x6F, NumLock = 0x90, Scroll = 0x91, OemSemicolon = 0xBA,
              OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, OemSlash = 0xBF,
              OemBackquote = 0xC0, OemOpenBracket = 0xDB, OemBackslash = 0xDC, OemCloseBracket = 0xDD,
              OemQuote = 0xDE;
}

struct WindowEvent {
  enum Type {
    MouseDown,
    MouseUp,
    MouseMove,
    Wheel,
    KeyDown,
    KeyUp,
    TextInput,    // text: the typed result string (CP932)
    TextEditing,  // text: the composition string (CP932)
    CloseRequest,  // the window's close button
    Quit,          // a termination signal
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
  };
  Type type = MouseMove;
  int x = 0, y = 0;   // game-screen coordinates (client area of the screen size)
  int button = 0;     // 1 left, 2 right, 3 middle
  int wheel = 0;      // +1 away from the user (up), -1 towards (down)
  int key = 0;        // virtual-key number
  bool repeat = false;
  std::string text;
};

// Virtual-key number of an SDL key name ("Return", "Space", "Up", "a" ...); 0 when unknown.
int keyCodeFromName(const std::string& sdlName);

// Where a window sits on the desktop and how big it is (window coordinates); w 0: none.
struct WindowPlacement {
  int x = 0, y = 0, w = 0, h = 0;
};

struct WindowOptions {
  std::string titleUtf8;
  int width = 640;   // game screen size: the frame is this big
  int height = 480;
  bool headless = false;
  bool fullScreen = false;
  ScaleMode scaleMode = ScaleMode::Sharp;
  // The window's place and size from the last run; without one the window opens centred, at the
  // largest whole magnification that fits the desktop.
  WindowPlacement placement;
};

// Makes the open main window's pumpEvents return (a wake hook for message queues). Any thread.
void wakeUiThread();

class MainWindow {
 public:
  MainWindow();
  ~MainWindow();

  // Opens the window on the calling thread, which becomes the UI thread. False with `error` set
  // when SDL cannot open a window.
  bool open(const WindowOptions& options, std::string& error);
  void close();

  // Copies the box (x, y, w, h) of a BGR24 frame (rows `stride` bytes apart) into the window's
  // frame and asks the UI thread to show it. Any thread; it only copies the box's rows and never
  // waits for the window system.
  void present(const uint8_t* pixels, int stride, int width, int height, int x, int y, int w, int h);

  // UI thread: waits up to `ms` engine milliseconds for events (or a wake), shows the newest
  // frame, and hands every event to `handler`.
  void pumpEvents(uint32_t ms, const std::function<void(const WindowEvent&)>& handler);
  // Any thread: makes a waiting pumpEvents return.
  void wake();
  // Any thread: hands `event` to the next pumpEvents as if it came from the system. Headless
  // windows never get pointer focus, so tests and scripted runs feed the pointer this way.
  void feedEvent(const WindowEvent& event);

  // Any thread: the readable window's area of the frame, shown magnified along the bottom of the
  // picture from the next refresh on (factor 0: none). The frame itself and presentedFrame stay
  // as the game drew them.
  void setMagnifiedArea(const MagnifiedArea& area);

  // UI thread: how the frame is scaled into the window.
  void setScaleMode(ScaleMode mode);
  ScaleMode scaleMode() const;
  // UI thread: the window's place and size while it was last neither full screen nor maximised,
  // less the overlay's strip (which is added again when the overlay shows it).
  WindowPlacement placement() const;
  // True when the window opened at the saved place and size it was given (WindowOptions::placement).
  bool openedAtSavedPlacement() const;

  void setFullScreen(bool on);  // desktop full screen with letterboxing; the display mode stays
  bool fullScreen() const;
  // UI thread, window mode: sizes the window to the picture at its present whole factor with the
  // overlay's strip above it, centred on the desktop.
  void layOut();
  // UI thread: the window's place and size (window coordinates) and the size of its display.
  bool windowGeometry(int& x, int& y, int& w, int& h, int& displayW, int& displayH) const;
  void setTitle(const std::string& titleUtf8);
  // UI thread: the window's icon from width × height pixels of blue, green, red, alpha.
  void setIcon(const uint8_t* bgra, int width, int height);
  void raise();  // any thread: done by the UI thread in its next pumpEvents
  void showCursor(bool on);
  // UI thread: moves the pointer to game-screen coordinates (headless: only the reported position
  // moves).
  void warpPointer(int x, int y);
  void pointerPosition(int& x, int& y) const;
  // UI thread: where the input method puts its composition window, in game-screen coordinates
  // (the top of the text line and its height).
  void setTextInputSpot(int x, int y, int height);

  // UI thread: draws `overlay` (not owned; null removes it) with the window's renderer and lets
  // it take events first.
  void setOverlay(WindowOverlay* overlay);
  // UI thread: hands every event to `side` (not owned; null removes it) before anything else.
  void setSideWindow(SideWindow* side);

  // The last presented frame as packed BGR rows (width × 3 bytes each). Any thread.
  void presentedFrame(std::vector<uint8_t>& bgr, int& width, int& height) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// An error's message box with a caption and text (UTF-8), drawn in a window of its own with the
// Japanese font (message_box.h). Used before or without a main window; in headless runs nothing
// is shown.
void showMessageBox(const std::string& captionUtf8, const std::string& textUtf8, bool headless);

// Puts UTF-8 text on the desktop's clipboard; false when there is no window system. UI thread.
bool setClipboardText(const std::string& utf8);

// Writes packed BGR rows as a PNG file.
bool writePng(const std::string& path, const uint8_t* bgr, int width, int height);

}  // namespace platform
