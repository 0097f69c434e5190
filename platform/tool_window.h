// The window of a tool that has no game window (the patch tool, a message box): an SDL window
// with a renderer and Dear ImGui on it, with a Japanese font. The tool draws its controls with
// ImGui inside the callback of frame(); nothing but this file touches SDL. Several may be open at
// once (a message box over the tool's window): each has its own ImGui context, and a frame takes
// only its own window's events. Main thread only, except wake().
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {

class ToolWindow {
 public:
  ToolWindow();
  ~ToolWindow();
  ToolWindow(const ToolWindow&) = delete;
  ToolWindow& operator=(const ToolWindow&) = delete;

  // Opens a centred window of `width` × `height` pixels titled `titleUtf8`, hidden until show()
  // when `hidden`. False when there is no display or no renderer.
  bool open(const std::string& titleUtf8, int width, int height, bool hidden = false);
  void show();
  // Waits up to `waitMs` for an event, handles what has come, then draws one frame: `draw` runs
  // between ImGui's new frame and its rendering. False once the user has asked to close the
  // window (it stays open and keeps drawing until this object goes).
  bool frame(const std::function<void()>& draw, int waitMs);
  // Gives the window a new size and centres it again.
  void resize(int width, int height);
  // Queues a press of the key named `keyName` (SDL's names: "Return", "Escape") for this window,
  // as if the user pressed it (tests, documentation).
  void pressKey(const std::string& keyName);
  // The next frame drawn is also written to `bmpPath` as a BMP picture (tests, documentation);
  // snapshotWritten() then tells whether that worked.
  void snapshotNextFrame(const std::string& bmpPath);
  bool snapshotWritten() const;
  // Makes a frame() that waits for events return at once. Any thread.
  static void wake();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens an address or a file with the desktop's handler (xdg-open, started with an argument
// vector). False when it could not be started.
bool openWithDesktop(const std::string& address);

}  // namespace platform
