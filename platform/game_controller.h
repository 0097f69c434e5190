// Game controllers (SDL's game controller API) as the player's keys and mouse: A clicks, B right
// clicks, the pad is the cursor keys, the left shoulder goes back in the history, the right
// shoulder skips while held, Start opens the menu. UI thread.
#pragma once
#include <vector>

#include "platform/main_window.h"

union SDL_Event;

namespace platform {

struct ControllerAction {
  std::vector<WindowEvent> events;  // what the game sees, at the pointer `x`, `y` for clicks
  bool openMenu = false;            // Start
  int dialogButton = 0;             // with a dialog open: 1 the focused button, 2 the last one
};

class GameControllers {
 public:
  GameControllers();  // starts SDL's controller subsystem and opens the controllers attached
  ~GameControllers();
  GameControllers(const GameControllers&) = delete;
  GameControllers& operator=(const GameControllers&) = delete;

  // True when `event` came from a controller (it is then used up); `out` says what it means.
  // Controllers attached later are opened here.
  bool translate(const SDL_Event& event, int pointerX, int pointerY, bool dialogOpen, ControllerAction& out);

 private:
  bool started_ = false;
};

}  // namespace platform
