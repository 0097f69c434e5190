// The shell's menus and dialogs drawn with Dear ImGui over the main window's game picture: the
// menu bar in its own strip above the picture, the full-screen menu strip over the top edge, the
// modal dialogs centred over the picture, and the skip indicator. It draws the UiState it is given
// and writes the player's choices back into it. UI thread only.
#pragma once
#include <memory>

#include "platform/ui_state.h"
#include "platform/window_overlay.h"

namespace platform {

class MainWindow;

class UiOverlay : public WindowOverlay {
 public:
  // `state` is not owned and outlives the overlay.
  UiOverlay(MainWindow& window, UiState& state);
  ~UiOverlay() override;
  UiOverlay(const UiOverlay&) = delete;
  UiOverlay& operator=(const UiOverlay&) = delete;

  bool handleEvent(const SDL_Event& event) override;
  int topStripHeight() const override;
  bool needsRedraw() const override;
  void draw(SDL_Renderer* renderer, SDL_Window* window) override;
  void dropRenderer() override;

 private:
  // Whether a press or a motion is the overlay's (an open menu, a dialog, the bar) and not the game's.
  bool takesEvent(const SDL_Event& event);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
