// Message boxes of the small programs that have no game window (the patch tool, the disc movie
// updater): a caption, a text and an icon, with OK or Retry and Cancel, drawn in a window of
// their own with a Japanese font. Return answers with the first button, Escape and closing the
// box with the last. Without a display the text goes to standard error and the answer is OK, or
// Cancel for a question.
#pragma once
#include <string>

namespace platform {

enum class MessageIcon { error, warning, information };
enum class MessageButtons { ok, retryCancel };
enum class MessageAnswer { ok, retry, cancel };

// `captionSjis` and `textSjis` are CP932. Blocks until the box is closed. Main thread.
MessageAnswer showMessageBox(const std::string& captionSjis, const std::string& textSjis, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::ok);

// Tests and documentation: the box is laid out, its frame written to `snapshotBmp` (a BMP, when
// not empty) and answered as if the key named `key` ("Return", "Escape") had been pressed.
struct MessageBoxRehearsal {
  std::string snapshotBmp;
  std::string key;
};
MessageAnswer showMessageBox(const std::string& captionSjis, const std::string& textSjis, MessageIcon icon,
                             MessageButtons buttons, const MessageBoxRehearsal& rehearsal);

}  // namespace platform
