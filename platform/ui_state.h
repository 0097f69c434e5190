// What the shell shows around and over the game picture, as plain data that the UI overlay draws:
// the menu bar (a strip above the picture in window mode, a strip over its top edge in full
// screen), the one modal dialog that may be open, and a small status text. The overlay writes
// the player's choices back into it. UI thread only; texts are UTF-8.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct UiMenuItem {
  std::string label;
  uint32_t command = 0;
  bool enabled = true;
  bool checkable = false, checked = false;
  bool separator = false;
  std::string tooltip;  // shown when the pointer rests on the item (why it is greyed)
};

struct UiMenu {
  std::string title;
  std::vector<UiMenuItem> items;
  // A command on the bar itself (a module's menu may have one): chosen like an item, no items.
  uint32_t command = 0;
  bool enabled = true;
};

struct UiButton {
  std::string label;
  int result = 0;
};

struct UiDialog {
  enum Kind { Message, YesNo, Version, Rename, SaveFile };
  Kind kind = YesNo;
  uint32_t serial = 0;  // a new number for every dialog shown
  std::string caption, text;
  std::vector<UiButton> buttons;
  int focus = 0;  // the button that Return presses
  // Rename: two edit fields with their labels and the values they replace. SaveFile: one field,
  // the file name, and the files already in the folder.
  std::vector<std::string> fieldLabels, fieldNotes, fields;
  size_t maxLength = 255;  // bytes a field may hold
  // Rename, laid out by the game's module: the arrow between a current value and its field, and
  // the pixel widths of the dialog, the values and the fields (0: the overlay's own).
  std::string arrow;
  int width = 0, noteWidth = 0, fieldWidth = 0;
  std::vector<std::string> listing;
  // Set by whoever answers the dialog (the overlay or the automation), through the shell's rules.
  bool answered = false;
  int result = 0;
  // A button pressed in the overlay, for the shell to check (the rename dialog refuses empty
  // fields): -1 when none.
  int pressed = -1;
};

struct UiState {
  std::vector<UiMenu> menuBar;
  bool menuBarShown = false;    // window mode
  bool menuStripShown = false;  // full screen: shown while the pointer is at the top edge
  std::string menuToOpen;       // a menu title to show opened (automation), cleared by the overlay
  bool closeMenus = false;      // an item was chosen elsewhere (automation): open menus close
  std::optional<UiDialog> dialog;
  // A popup menu at the pointer (the slot menu); reset when an item is chosen or it is dismissed.
  std::optional<UiMenu> popup;
  std::vector<uint32_t> chosenCommands;  // menu items the player chose, in order
  std::string indicator;                 // shown small at the top right while not empty
  // The next drawn output (game picture, menus and dialogs) goes to this PNG file.
  std::string capturePath;
  bool captureWritten = false;
};

}  // namespace platform
