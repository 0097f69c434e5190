// The window of a tool that has no game window (the patch tool): an SDL window with a renderer
// and Dear ImGui on it, with a Japanese font. The tool draws its controls with ImGui inside the
// callback of frame(); nothing but this file touches SDL. Main thread only, except wake().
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

  // Opens a centred window of `width` × `height` pixels titled `titleUtf8`. False when there is
  // no display or no renderer.
  bool open(const std::string& titleUtf8, int width, int height);
  // Waits up to `waitMs` for an event, handles what has come, then draws one frame: `draw` runs
  // between ImGui's new frame and its rendering. False once the user has asked to close the
  // window (it stays open and keeps drawing until this object goes).
  bool frame(const std::function<void()>& draw, int waitMs);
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
