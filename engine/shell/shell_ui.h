// The engine's menus and dialogs as data: the default menu bar (the engine's own, with the
// commands a game's module menu carries), the rules for greying and checking its items, the
// yes/no, version, rename and save-file dialogs, and answering a dialog by a button's label, as
// the player or a scripted run does. No window is needed: the UI overlay draws what this builds.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/shell/module_resources.h"
#include "platform/ui_state.h"

// Menu commands (the low word of the menu message).
namespace menucmd {
constexpr uint32_t Skip = 40001, SwitchDisplay = 40007, ReturnToTitle = 40014, Exit = 40016, Version = 40017,
                   CaptureScreen = 40018, Help = 40026, Save = 40192, Load = 40448;
// The engine's own additions: quick save and load, auto-forward, the skip setting, the key
// reference. Below the slot popup's numbers (40192 + slot, 40448 + slot).
constexpr uint32_t QuickSave = 40100, QuickLoad = 40101, AutoForward = 40102, SkipAllText = 40103,
                   KeyReference = 40104, CopyPage = 40105, ReadAloud = 40106,
                   SafeFlashes = 40107, ReadableWindow = 40108;
}  // namespace menucmd

// Results of the yes/no dialog.
constexpr int kAnswerYes = 6, kAnswerNo = 7, kAnswerOk = 1, kAnswerCancel = 2;

// The engine's menu bar; `hasHelpDocument` puts the help document's item in the help menu,
// otherwise the key and controller reference.
std::vector<platform::UiMenu> defaultMenuBar(bool hasHelpDocument);
// The menu bar of a game's module (its menu 101) with what the engine's own bar offers besides:
// the engine's menus follow it with only the items the module's lacks (quick save and load,
// auto-forward, copying and reading the page aloud, safe flashes...), a menu of the same title
// as one of the module's adding its items to that one. No item is lost to the player.
std::vector<platform::UiMenu> moduleMenuBar(std::vector<platform::UiMenu> moduleMenus, bool hasHelpDocument);

// A label without its keyboard mnemonic ("はい(&Y)" is "はい", "&File" is "File").
std::string plainLabel(const std::string& label);
// The item whose label (or plain label) is `label`; null when none.
// A menu that is itself a command (on the bar) is not an item: findMenu finds it.
platform::UiMenuItem* findMenuItem(std::vector<platform::UiMenu>& bar, const std::string& label);
const platform::UiMenu* findMenu(const std::vector<platform::UiMenu>& bar, const std::string& title);
platform::UiMenuItem* findCommand(std::vector<platform::UiMenu>& bar, uint32_t command);

// Save, load and the quick pair are offered only while the script or a save and load screen runs
// (engine modes 4, 2, 9, 10) in menu mode 1.
bool saveLoadAllowed(uint16_t engineMode, int menuMode);

platform::UiDialog yesNoDialog(const std::string& caption, const std::string& text);
// A message box with its OK button (reported errors, in a window).
platform::UiDialog messageDialog(const std::string& caption, const std::string& text);
platform::UiDialog versionDialog(const std::string& text);
// The rename dialog from the VALCHGDLG block: the first label, the first variable, the second
// label, the second variable, each ending in a NUL (CP932), within `size` bytes. `currentValues`
// are the two variables' values (UTF-8). Fields hold at most `maxLength` bytes. With the module's
// `layout` (dialog 107) the dialog takes its caption, prompt, button, arrow and sizes; a label the
// block leaves empty shows the layout's own.
struct RenameRequest {
  std::string labels[2], variables[2];  // CP932
};
RenameRequest parseRenameBlock(const char* block, size_t size);
platform::UiDialog renameDialog(const RenameRequest& request, const std::string (&currentUtf8)[2], size_t maxLength,
                                const RenameLayout* layout = nullptr);
// The capture's save-file dialog in `folder`, offering the bitmap files already there.
platform::UiDialog saveFileDialog(const std::filesystem::path& folder);

// Presses the dialog's button with result `result` by the dialog's rules: true when that
// answered it (the rename dialog's OK needs both fields filled; the save-file dialog's OK needs
// a file name).
bool pressDialogButton(platform::UiDialog& dialog, int result);
// The same by the button's label, as `button LABEL` names it (the plain label counts, and
// "OK"/"Yes"/"No"/"Cancel" name the buttons of those results); false when no button has it.
bool pressDialogButtonByLabel(platform::UiDialog& dialog, const std::string& label);
// Typed text goes into the first empty field, or else the last field (scripted runs).
void typeIntoDialog(platform::UiDialog& dialog, const std::string& textUtf8);
// The chosen file of an answered save-file dialog: the name inside the folder, with ".bmp" added
// when it has no extension; empty when the name would leave the folder.
std::string chosenCaptureName(const platform::UiDialog& dialog);

// Auto-forward: how long a finished page of `pageBytes` bytes of text stays before it turns by
// itself, at the message speed `msgSpeed` (milliseconds per character as the text is typed).
uint32_t autoForwardDelayMs(size_t pageBytes, int32_t msgSpeed);

// The key and controller reference (the help menu's item when the game has no help document).
const char* keyReferenceText();
