/*
 * Turns SDL controller events into the mouse and key events the game already handles, plus two
 * requests of its own: opening the menu and pressing a dialog's button. The constructor opens the
 * pads present; translate() opens and closes later ones and maps buttons through click() and
 * keyEvent(). No handles are kept here: SDL holds the open pads and finds them by instance id.
 */
#include "platform/game_controller.h"

#include <SDL.h>

namespace platform {
namespace {

WindowEvent keyEvent(WindowEvent::Type type, int key) {
  WindowEvent e;
  e.type = type;
  e.key = key;
  return e;
}

// Queues press and release together, so one call makes one whole click.
void click(ControllerAction& out, int button, int x, int y) {
  WindowEvent e;
  e.button = button;
  e.x = x;
  e.y = y;
  e.type = WindowEvent::MouseDown;
  out.events.push_back(e);
  e.type = WindowEvent::MouseUp;
  out.events.push_back(e);
}

}  // namespace

GameControllers::GameControllers() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);
}

GameControllers::~GameControllers() {
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GameControllers::translate(const SDL_Event& event, int pointerX, int pointerY, bool dialogOpen,
                                ControllerAction& out) {
  // Cleared first, so a reused `out` carries nothing over from an earlier call, even when the
  // result is false.
  out = ControllerAction{};
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // `which` is a device index here but an instance id on removal, hence the different lookups.
      if (started_ && SDL_IsGameController(event.cdevice.which)) SDL_GameControllerOpen(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.cdevice.which)) SDL_GameControllerClose(pad);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      break;
    case SDL_CONTROLLERAXISMOTION:
      return true;
    default:
      return false;
  }
  bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
  WindowEvent::Type keyType = down ? WindowEvent::KeyDown : WindowEvent::KeyUp;
  switch (event.cbutton.button) {
    case SDL_CONTROLLER_BUTTON_A:
      // With a dialog open the release gives 1; otherwise the release makes the whole click, so A
      // let go at 40, 30 gives button 1 down, then up, there.
      if (dialogOpen) out.dialogButton = down ? 0 : 1;
      else if (!down) click(out, 1, pointerX, pointerY);
      break;
    case SDL_CONTROLLER_BUTTON_B:
      if (dialogOpen) out.dialogButton = down ? 0 : 2;
      else if (!down) click(out, 2, pointerX, pointerY);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out.events.push_back(keyEvent(keyType, vk::Up)); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out.events.push_back(keyEvent(keyType, vk::Down)); break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out.events.push_back(keyEvent(keyType, vk::Left)); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out.events.push_back(keyEvent(keyType, vk::Right)); break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out.events.push_back(keyEvent(keyType, vk::Prior)); break;
    // Held, it is the skip key, as a held Ctrl.
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out.events.push_back(keyEvent(keyType, vk::Control)); break;
    case SDL_CONTROLLER_BUTTON_START: out.openMenu = down; break;
    default: break;
  }
  return true;
}

}  // namespace platform
