#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

#include "platform/sjis.h"

namespace platform {

MessageAnswer showMessageBox(const std::string& captionSjis, const std::string& textSjis, MessageIcon icon,
                             MessageButtons buttons) {
  std::string caption = sjisToUtf8(captionSjis);
  std::string text = sjisToUtf8(textSjis);
  Uint32 flags = icon == MessageIcon::error     ? SDL_MESSAGEBOX_ERROR
                 : icon == MessageIcon::warning ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
  SDL_MessageBoxButtonData okButton[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
       static_cast<int>(MessageAnswer::ok), "OK"}};
  SDL_MessageBoxButtonData retryCancel[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageAnswer::retry), "再試行"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MessageAnswer::cancel), "キャンセル"}};
  bool question = buttons == MessageButtons::retryCancel;
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = question ? 2 : 1;
  data.buttons = question ? retryCancel : okButton;
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) == 0 && chosen >= 0) return static_cast<MessageAnswer>(chosen);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return question ? MessageAnswer::cancel : MessageAnswer::ok;
}

}  // namespace platform
