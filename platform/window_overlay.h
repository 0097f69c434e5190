// What the shell draws with the main window's renderer over and around the game picture: the menu
// bar in a strip above it, the full-screen menu strip, modal dialogs. The main window owns the
// renderer and the event loop; the overlay sees every window-system event first and draws last,
// both on the UI thread.
#pragma once

struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;

namespace platform {

class WindowOverlay {
 public:
  virtual ~WindowOverlay() = default;
  // True when the overlay used the event (a click on the menu bar, keys typed into a dialog), so
  // that the game does not see it.
  virtual bool handleEvent(const SDL_Event& event) = 0;
  // Output rows kept free above the game picture (the menu bar); 0 when none is shown.
  virtual int topStripHeight() const = 0;
  // True while the overlay needs drawing again although the game frame did not change (an open
  // menu, a dialog, a hover highlight). While it is false, a change of the game picture refreshes
  // only the changed part of the picture and does not draw the overlay again: an overlay that
  // covers part of the picture (an open menu, a dialog) says true for as long as it does.
  virtual bool needsRedraw() const = 0;
  // Draws onto the renderer (a software renderer on the window's pixels) of `window` after the
  // game picture, each time the whole window is drawn, before the window is shown. The renderer
  // is made again when the window's pixels change size: dropRenderer comes before the old one
  // goes, so that nothing made on it is used or freed afterwards.
  virtual void draw(SDL_Renderer* renderer, SDL_Window* window) = 0;
  virtual void dropRenderer() {}
};

}  // namespace platform

namespace platform {

// Another window of the program that the main window's event loop serves: it is handed every
// event first and keeps those of its own window.
class SideWindow {
 public:
  virtual ~SideWindow() = default;
  // True when the event belonged to the side window (it has handled it).
  virtual bool takeEvent(const SDL_Event& event) = 0;
};

}  // namespace platform
