/*
 * Shows a modal SDL message box with two buttons and turns the answer into a bool.
 */
#include "platform/question_box.h"

#include <SDL.h>

namespace platform {

bool askYesNo(const std::string& captionUtf8, const std::string& textUtf8) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = captionUtf8.c_str();
  box.message = textUtf8.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = 0;
  // Only id 1 means yes; SDL reports -1 for a box closed without a button.
  return SDL_ShowMessageBox(&box, &pressed) == 0 && pressed == 1;
}

}  // namespace platform
