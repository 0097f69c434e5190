/*
 * Builds menu bars and dialogs as plain values and works out how a dialog is answered, without
 * drawing or waiting. A menu bar starts from the built-in table, is merged by command number with
 * a module's own menus, and is then searched by label or command for an item that the caller may
 * change in place. A dialog is filled by one of the builder functions, has its fields typed into,
 * and is closed through pressDialogButton, which marks it answered. The file keeps no changing
 * state of its own: everything lives in the values passed in or returned.
 */
#include "engine/shell/shell_ui.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/sjis.h"

using platform::UiDialog;
using platform::UiMenu;
using platform::UiMenuItem;

namespace {

UiMenuItem item(const char* label, uint32_t command) {
  UiMenuItem i;
  i.label = label;
  i.command = command;
  return i;
}

UiMenuItem checkItem(const char* label, uint32_t command, bool checked) {
  UiMenuItem i = item(label, command);
  i.checkable = true;
  i.checked = checked;
  return i;
}

// The command keeps its default value, so code that walks the items tests the separator flag
// before it looks at the command.
UiMenuItem separator() {
  UiMenuItem i;
  i.separator = true;
  return i;
}

// True as well for a dialog with no fields. A field holding only a space counts as filled.
bool fieldsFilled(const UiDialog& dialog) {
  return std::none_of(dialog.fields.begin(), dialog.fields.end(), [](const std::string& f) { return f.empty(); });
}

}  // namespace

std::vector<UiMenu> defaultMenuBar(bool hasHelpDocument) {
  std::vector<UiMenu> bar;
  bar.push_back({"システム(&S)",
                 {item("セーブ", menucmd::Save), item("ロード", menucmd::Load), separator(),
                  item("クイックセーブ", menucmd::QuickSave), item("クイックロード", menucmd::QuickLoad), separator(),
                  item("画面保存", menucmd::CaptureScreen), separator(), item("タイトルに戻る", menucmd::ReturnToTitle),
                  item("ゲームの終了", menucmd::Exit)}});
  // The check items start unchecked whatever the settings are; the caller has to set their real
  // state on the returned bar.
  bar.push_back({"表示(&V)",
                 {item("文章スキップ", menucmd::Skip), checkItem("自動送り", menucmd::AutoForward, false),
                  checkItem("未読の文章もスキップ", menucmd::SkipAllText, false), separator(),
                  item("文章をコピー (Ctrl+C)", menucmd::CopyPage), checkItem("読み上げ (V)", menucmd::ReadAloud, false),
                  checkItem("点滅を抑える", menucmd::SafeFlashes, false),
                  checkItem("読みやすい窓 (大きな文字)", menucmd::ReadableWindow, false), separator(), item("画面切り替え", menucmd::SwitchDisplay)}});
  UiMenu help{"ヘルプ(&H)", {}};
  if (hasHelpDocument) help.items.push_back(item("ヘルプドキュメント表示", menucmd::Help));
  else help.items.push_back(item("操作方法", menucmd::KeyReference));
  help.items.push_back(separator());
  help.items.push_back(item("バージョン情報", menucmd::Version));
  bar.push_back(help);
  return bar;
}

// Compares by command number, not by label, so an item the module has renamed or moved to another
// menu still counts as offered.
std::vector<UiMenu> moduleMenuBar(std::vector<UiMenu> bar, bool hasHelpDocument) {
  std::vector<uint32_t> offered;
  for (const UiMenu& menu : bar) {
    // A bar entry can be a command itself, without items; it counts too, or its command would be
    // added a second time.
    if (menu.command != 0) offered.push_back(menu.command);
    for (const UiMenuItem& i : menu.items)
      if (!i.separator) offered.push_back(i.command);
  }
  auto isOffered = [&](uint32_t command) { return std::find(offered.begin(), offered.end(), command) != offered.end(); };
  for (const UiMenu& own : defaultMenuBar(hasHelpDocument)) {
    std::vector<UiMenuItem> rest;
    for (const UiMenuItem& i : own.items) {
      // A separator is kept only after a kept item, so none leads or doubles. If the module offers
      // save and load, the system menu's first separator is dropped and the rest begins at quick
      // save. The loop below removes separators left at the end.
      if (i.separator ? !rest.empty() && !rest.back().separator : !isOffered(i.command)) rest.push_back(i);
    }
    while (!rest.empty() && rest.back().separator) rest.pop_back();
    if (rest.empty()) continue;
    // A bar entry that is itself a command is passed over even when its title matches, since it is
    // not a menu to add items to.
    auto same = std::find_if(bar.begin(), bar.end(), [&](const UiMenu& m) {
      return m.command == 0 && plainLabel(m.title) == plainLabel(own.title);
    });
    // Appending may move the bar's storage, so the iterator must not be used after it; the loop
    // goes straight on to the next menu.
    if (same == bar.end()) {
      bar.push_back({own.title, rest});
      continue;
    }
    same->items.push_back(separator());
    same->items.insert(same->items.end(), rest.begin(), rest.end());
  }
  return bar;
}

std::string plainLabel(const std::string& label) {
  std::string out = label;
  // "(&Y)" at the end, then any remaining "&" marker.
  size_t open = out.rfind("(&");
  // The marker must be exactly the last four bytes: "はい(&Y)" is 10 bytes in UTF-8 with the bracket
  // at 6, and 6 + 4 = 10, so it is cut to "はい". "&File" has no bracket and only loses its "&"
  // below.
  if (open != std::string::npos && out.size() == open + 4 && out.back() == ')') out.erase(open);
  out.erase(std::remove(out.begin(), out.end(), '&'), out.end());
  return out;
}

namespace {

// A label without the note in brackets that some items carry after a space ("読み上げ (V)",
// "画面切り替え (全画面)"), so that an item is also found by its name alone.
std::string withoutNote(const std::string& label) {
  size_t open = label.rfind(" (");
  return open != std::string::npos && !label.empty() && label.back() == ')' ? label.substr(0, open) : label;
}

}  // namespace

// The pointer leads into `bar` itself, so changes through it show in the menu, and it is valid
// only until the bar or its item lists are changed.
UiMenuItem* findMenuItem(std::vector<UiMenu>& bar, const std::string& label) {
  for (UiMenu& menu : bar)
    for (UiMenuItem& i : menu.items)
      if (!i.separator && (i.label == label || plainLabel(i.label) == plainLabel(label))) return &i;
  // A second pass over the whole bar, so that a full match in a later menu wins over a match
  // without the note in an earlier one.
  for (UiMenu& menu : bar)
    for (UiMenuItem& i : menu.items)
      if (!i.separator && withoutNote(plainLabel(i.label)) == plainLabel(label)) return &i;
  return nullptr;
}

const UiMenu* findMenu(const std::vector<UiMenu>& bar, const std::string& title) {
  for (const UiMenu& menu : bar)
    if (menu.title == title || plainLabel(menu.title) == plainLabel(title)) return &menu;
  return nullptr;
}

UiMenuItem* findCommand(std::vector<UiMenu>& bar, uint32_t command) {
  for (UiMenu& menu : bar)
    for (UiMenuItem& i : menu.items)
      if (!i.separator && i.command == command) return &i;
  return nullptr;
}

bool saveLoadAllowed(uint16_t engineMode, int menuMode) {
  bool modeAllows = engineMode == 4 || engineMode == 2 || engineMode == 9 || engineMode == 10;
  return modeAllows && menuMode == 1;
}

UiDialog yesNoDialog(const std::string& caption, const std::string& text) {
  UiDialog d;
  d.kind = UiDialog::YesNo;
  d.caption = caption;
  d.text = text;
  d.buttons = {{"はい(&Y)", kAnswerYes}, {"いいえ(&N)", kAnswerNo}};
  // Counted from 0 in the button list above, so it must change if the buttons are reordered.
  d.focus = 1;  // the safe answer
  return d;
}

UiDialog messageDialog(const std::string& caption, const std::string& text) {
  UiDialog d;
  d.kind = UiDialog::Message;
  d.caption = caption;
  d.text = text;
  d.buttons = {{"OK", kAnswerOk}};
  return d;
}

UiDialog versionDialog(const std::string& text) {
  UiDialog d;
  d.kind = UiDialog::Version;
  d.caption = "バージョン情報";
  d.text = text;
  // Closing gives the cancel result, so pressing this dialog by the name "Cancel" works and by
  // "OK" does not.
  d.buttons = {{"閉じる", kAnswerCancel}};
  return d;
}

RenameRequest parseRenameBlock(const char* block, size_t size) {
  RenameRequest request;
  std::string* parts[4] = {&request.labels[0], &request.variables[0], &request.labels[1], &request.variables[1]};
  size_t at = 0;
  for (std::string* part : parts) {
    if (!block || at >= size) break;
    const void* nul = std::memchr(block + at, 0, size - at);
    // A last part without its NUL takes the remaining bytes. For the three bytes "A", NUL, "B",
    // the first part is "A" and moves `at` to 2; the second is "B" and moves it to 4, past the
    // size, so the loop ends and the second pair stays empty.
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - (block + at)) : size - at;
    part->assign(block + at, length);
    at += length + 1;
  }
  return request;
}

UiDialog renameDialog(const RenameRequest& request, const std::string (&currentUtf8)[2], size_t maxLength,
                      const RenameLayout* layout) {
  UiDialog d;
  d.kind = UiDialog::Rename;
  d.caption = layout ? layout->caption : "名前の入力";
  for (int i = 0; i < 2; ++i) {
    // The block's labels are CP932, so the layout's label is converted to give both sources the
    // same encoding.
    d.fieldLabels.push_back(request.labels[i].empty() && layout ? platform::utf8ToSjis(layout->labels[i]) : request.labels[i]);
    // The current value goes in twice: the note keeps showing it while typing replaces the field.
    d.fieldNotes.push_back(currentUtf8[i]);
    d.fields.push_back(currentUtf8[i]);
  }
  d.maxLength = maxLength;
  d.buttons = {{layout ? layout->okLabel : "OK", kAnswerOk}};
  if (layout) {
    // Dialog units to the overlay's pixels: its 16-pixel font makes a unit about 2 pixels.
    constexpr int kPixelsPerUnit = 2;
    d.text = layout->prompt;
    d.arrow = layout->arrow;
    d.width = layout->width * kPixelsPerUnit;
    // The first row's note and field widths serve both rows.
    d.noteWidth = layout->notes[0].width * kPixelsPerUnit;
    d.fieldWidth = layout->fields[0].width * kPixelsPerUnit;
  }
  return d;
}

UiDialog saveFileDialog(const std::filesystem::path& folder) {
  UiDialog d;
  d.kind = UiDialog::SaveFile;
  d.caption = "名前を付けて保存";
  d.text = "ビットマップファイル(*.bmp)";
  d.fieldLabels = {"ファイル名"};
  d.fields = {""};
  d.buttons = {{"保存(&S)", kAnswerOk}, {"キャンセル", kAnswerCancel}};
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty listing instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    // The length test comes first so that the subtraction cannot wrap; it also leaves out a file
    // named just ".bmp".
    if (name.size() > 4 && platform::sameNameNoCase(name.substr(name.size() - 4), ".bmp")) d.listing.push_back(name);
  }
  // Directory order is unspecified; sorting makes the listing the same on each run.
  std::sort(d.listing.begin(), d.listing.end());
  return d;
}

// A refused press leaves the dialog untouched, so the caller can fill the fields and press again.
// Only OK is held back by empty fields; cancelling the save-file dialog works without a name.
bool pressDialogButton(UiDialog& dialog, int result) {
  bool exists = std::any_of(dialog.buttons.begin(), dialog.buttons.end(), [&](const auto& b) { return b.result == result; });
  if (!exists) return false;
  if (result == kAnswerOk && (dialog.kind == UiDialog::Rename || dialog.kind == UiDialog::SaveFile) &&
      !fieldsFilled(dialog))
    return false;
  dialog.answered = true;
  dialog.result = result;
  return true;
}

// The dialog's own labels are tried before the English names, and the first match decides: if its
// press is refused, the result is false and nothing else is tried.
bool pressDialogButtonByLabel(UiDialog& dialog, const std::string& label) {
  static const struct {
    const char* name;
    int result;
  } kNames[] = {{"OK", kAnswerOk}, {"Yes", kAnswerYes}, {"No", kAnswerNo}, {"Cancel", kAnswerCancel}};
  for (const auto& button : dialog.buttons)
    if (button.label == label || plainLabel(button.label) == plainLabel(label)) return pressDialogButton(dialog, button.result);
  // These names are compared exactly, including case. "Yes" presses "はい(&Y)" through its result; a
  // dialog without a button of that result refuses it.
  for (const auto& name : kNames)
    if (label == name.name) return pressDialogButton(dialog, name.result);
  return false;
}

// Repeated calls fill the fields in order. With two empty fields, the first text goes to the
// first, the second to the last, and a third replaces the last. A rename dialog opened with both
// values present has its second one replaced at once.
void typeIntoDialog(UiDialog& dialog, const std::string& textUtf8) {
  if (dialog.fields.empty()) return;
  std::string text = textUtf8.substr(0, dialog.maxLength);
  for (std::string& field : dialog.fields) {
    if (field.empty()) {
      field = text;
      return;
    }
  }
  dialog.fields.back() = text;
}

// Does not check whether or how the dialog was answered; that is left to the caller.
std::string chosenCaptureName(const UiDialog& dialog) {
  if (dialog.fields.empty()) return "";
  std::string name = dialog.fields[0];
  // Only a plain name inside the folder: no separators, no parent references.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) return "";
  // Any dot counts as an extension: "shot" becomes "shot.bmp", while "shot.png" stays as typed.
  if (name.find('.') == std::string::npos) name += ".bmp";
  return name;
}

uint32_t autoForwardDelayMs(size_t pageBytes, int32_t msgSpeed) {
  // About the time the page took to type again, as reading time, after a second's pause; a
  // two-byte character counts once. Bounded, so that a runaway page still turns.
  uint64_t characters = pageBytes / 2 + 1;
  // The clamp gives a zero or negative speed 10 ms per character, so longer pages still stay
  // longer.
  uint64_t perCharacter = static_cast<uint64_t>(std::clamp<int32_t>(msgSpeed, 10, 200));
  // For 100 bytes at speed 30: 51 characters × 30 = 1530, plus 1000 gives 2530 ms. An empty page
  // at speed 0 gets 1010 ms. At 200 ms per character the limit is reached at 70 characters. The
  // sum is made in 64 bits and bounded before it is narrowed.
  return static_cast<uint32_t>(std::min<uint64_t>(1000 + characters * perCharacter, 15000));
}

const char* keyReferenceText() {
  return "クリック / Enter / Space : 文章を進める\n"
         "右クリック / Esc / メニューキー : メッセージウィンドウを消す\n"
         "Ctrl (押している間) : 文章スキップ\n"
         "A : 自動送りの入 / 切\n"
         "Page Up / ホイール上 : 履歴を戻る\n"
         "Page Down / ホイール下 : 履歴を進む\n"
         "Alt+Enter : 全画面とウィンドウの切り替え\n"
         "\n"
         "ゲームパッド\n"
         "A : クリック    B : 右クリック\n"
         "十字キー : カーソルキー\n"
         "LB : 履歴を戻る    RB : 文章スキップ\n"
         "Start : メニュー";
}
