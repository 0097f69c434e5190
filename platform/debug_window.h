// The debug tools window beside the game window: a second SDL window with its own software
// renderer and its own Dear ImGui context, holding the control, status, trace and character-list
// panes of a DebugWindowState. The main window hands it the window-system events of its window
// (MainWindow::setSideWindow). UI thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/debug_state.h"
#include "platform/window_overlay.h"

namespace platform {

class DebugWindow : public SideWindow {
 public:
  explicit DebugWindow(DebugWindowState& state);  // `state` outlives the window
  ~DebugWindow() override;
  DebugWindow(const DebugWindow&) = delete;
  DebugWindow& operator=(const DebugWindow&) = delete;

  // Opens the window of `width` × `height` at (x, y) on the desktop. False without a display.
  bool open(const std::string& titleUtf8, int x, int y, int width, int height);
  bool takeEvent(const SDL_Event& event) override;
  // Draws the panes; the panes' placements are written back into the state.
  void draw();
  // The next draw also writes the window's picture to `bmpPath` (tests).
  void snapshotNextFrame(const std::string& bmpPath);
  // Works the window as a pointer and a keyboard would (the automation): the next frames press
  // and release the mouse on the control with that label as last drawn (a button, the pause
  // toggle, a kind; a field by its label "変数名" or "値", the file field as "ファイル"), then
  // type `textUtf8` into it when given. False when no control has that label.
  bool drive(const std::string& labelUtf8, const std::string& textUtf8);
  // Steps of a drive are still to come.
  bool driving() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
