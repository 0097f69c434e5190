/*
 * Turns the binary menu and dialog records handed out by the extension module into the shell's
 * menu bar and rename layout. readModuleResources asks the module's exported function for each
 * record and gives it to a converter, which checks the header, then the limits, then the contents.
 * A converter returns a complete result or nothing with the reason in `why`, so one bad menu entry
 * rejects the whole menu. The two resources are independent: a refused menu does not stop the
 * dialog.
 */
#include "engine/shell/module_resources.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/shell/module_resource_records.h"
#include "platform/sjis.h"

namespace {

using platform::UiMenu;
using platform::UiMenuItem;

// A text of a record: present, within the engine's limit, converted to UTF-8.
bool readText(const char* text, std::string& out) {
  if (text == nullptr) return false;
  // Looks one byte past the limit, so a text of exactly MaxTextBytes passes and a longer or
  // unterminated one is told apart without scanning on to its end.
  size_t length = strnlen(text, moduleResource::MaxTextBytes + 1);
  if (length > moduleResource::MaxTextBytes) return false;
  out = platform::sjisToUtf8(std::string(text, length));
  return true;
}

// A record begins with two 32-bit values, its layout version and its size in bytes. They are
// compared before any other field is read, since another layout would put those fields elsewhere.
template <typename Record>
bool checkHeader(const void* record, std::string& why) {
  if (record == nullptr) {
    why = "the module has none";
    return false;
  }
  const auto* header = static_cast<const uint32_t*>(record);
  if (header[0] != moduleResource::LayoutVersion || header[1] != sizeof(Record)) {
    why = "its record has layout " + std::to_string(header[0]) + " of " + std::to_string(header[1]) +
          " bytes, not layout " + std::to_string(moduleResource::LayoutVersion) + " of " +
          std::to_string(sizeof(Record)) + " bytes";
    return false;
  }
  return true;
}

// The entries are a flat list: depth 0 opens a menu and depth 1 goes into the last one opened, so
// order matters. Popup, item, item, popup gives two menus, the first with two items.
bool addMenuEntry(const ModuleMenuEntry& entry, size_t index, std::vector<UiMenu>& bar, std::string& why) {
  const std::string at = "entry " + std::to_string(index) + ": ";
  std::string text;
  if (entry.kind != ModuleMenuEntry::Separator && !readText(entry.text, text)) {
    why = at + "its text is missing or longer than " + std::to_string(moduleResource::MaxTextBytes) + " bytes";
    return false;
  }
  if (entry.depth == 0) {
    if (entry.kind == ModuleMenuEntry::Popup) {
      bar.push_back({text, {}});
    } else if (entry.kind == ModuleMenuEntry::Item && entry.command != 0) {
      // A top-level command is a menu without items. Its nonzero command is what tells it from a
      // popup when a depth 1 entry follows, so command 0 is refused here.
      UiMenu command{text, {}};
      command.command = entry.command;
      bar.push_back(command);
    } else {
      why = at + "the menu bar holds only popups and commands";
      return false;
    }
    return true;
  }
  if (entry.depth != 1 || bar.empty() || bar.back().command != 0) {
    why = at + (entry.depth > 1 ? "menus inside menus are not supported" : "it belongs to no popup");
    return false;
  }
  UiMenuItem item;
  switch (entry.kind) {
    case ModuleMenuEntry::Separator: item.separator = true; break;
    case ModuleMenuEntry::Item:
      if (entry.command == 0) {
        why = at + "an item without a command";
        return false;
      }
      item.label = text;
      item.command = entry.command;
      break;
    default:
      why = at + (entry.kind == ModuleMenuEntry::Popup ? "menus inside menus are not supported" : "unknown kind");
      return false;
  }
  bar.back().items.push_back(item);
  return true;
}

// The first match wins, so the checks and the layout see the same control when an id is repeated.
const ModuleDialogControl* controlWithId(const ModuleDialogRecord& dialog, uint16_t id) {
  for (uint32_t i = 0; i < dialog.controlCount; ++i)
    if (dialog.controls[i].id == id) return &dialog.controls[i];
  return nullptr;
}

RenameLayout::Place placeOf(const ModuleDialogControl& control) {
  return {control.x, control.y, control.width, control.height};
}

}  // namespace

std::optional<std::vector<UiMenu>> menuBarFromRecord(const void* record, std::string& why) {
  if (!checkHeader<ModuleMenuRecord>(record, why)) return std::nullopt;
  const auto& menu = *static_cast<const ModuleMenuRecord*>(record);
  if (menu.entries == nullptr || menu.entryCount == 0 || menu.entryCount > moduleResource::MaxMenuEntries) {
    why = std::to_string(menu.entryCount) + " entries, not 1 to " + std::to_string(moduleResource::MaxMenuEntries);
    return std::nullopt;
  }
  std::vector<UiMenu> bar;
  for (uint32_t i = 0; i < menu.entryCount; ++i)
    if (!addMenuEntry(menu.entries[i], i, bar, why)) return std::nullopt;
  return bar;
}

std::optional<RenameLayout> renameLayoutFromRecord(const void* record, std::string& why) {
  if (!checkHeader<ModuleDialogRecord>(record, why)) return std::nullopt;
  const auto& dialog = *static_cast<const ModuleDialogRecord*>(record);
  // A count of zero needs no test here: such a dialog fails at the first required id below.
  if (dialog.controls == nullptr || dialog.controlCount > moduleResource::MaxDialogControls) {
    why = std::to_string(dialog.controlCount) + " controls, not up to " +
          std::to_string(moduleResource::MaxDialogControls);
    return std::nullopt;
  }
  RenameLayout layout;
  if (!readText(dialog.caption, layout.caption) || !readText(dialog.fontFace, layout.fontFace) ||
      dialog.width <= 0 || dialog.height <= 0) {
    why = "its caption, font or size is missing";
    return std::nullopt;
  }
  layout.fontPoints = dialog.fontPoints;
  layout.width = dialog.width;
  layout.height = dialog.height;
  // Each required id with the kind it must have. Once this check passes, the code below
  // dereferences controlWithId for these ids without a null test.
  struct Needed {
    uint16_t id;
    uint16_t kind;
  } needed[] = {{1000, ModuleDialogControl::Label},  {1001, ModuleDialogControl::Label},
                {1027, ModuleDialogControl::SunkenText}, {1028, ModuleDialogControl::SunkenText},
                {1029, ModuleDialogControl::Edit},   {1030, ModuleDialogControl::Edit},
                {1, ModuleDialogControl::Button}};
  for (const Needed& n : needed) {
    const ModuleDialogControl* control = controlWithId(dialog, n.id);
    if (control == nullptr || control->kind != n.kind || control->width <= 0 || control->height <= 0) {
      why = "control " + std::to_string(n.id) + " is missing or not of its kind";
      return std::nullopt;
    }
  }
  // Ids follow from the row: row 0 takes label 1000, value 1027 and field 1029, row 1 takes 1001,
  // 1028 and 1030.
  for (int i = 0; i < 2; ++i) {
    const ModuleDialogControl& label = *controlWithId(dialog, static_cast<uint16_t>(1000 + i));
    if (!readText(label.text, layout.labels[i])) {
      why = "label " + std::to_string(1000 + i) + " has no text";
      return std::nullopt;
    }
    layout.labelPlaces[i] = placeOf(label);
    layout.notes[i] = placeOf(*controlWithId(dialog, static_cast<uint16_t>(1027 + i)));
    layout.fields[i] = placeOf(*controlWithId(dialog, static_cast<uint16_t>(1029 + i)));
  }
  // Unlike the two labels, a button text that is missing, too long or empty does not reject the
  // dialog.
  if (!readText(controlWithId(dialog, 1)->text, layout.okLabel) || layout.okLabel.empty()) layout.okLabel = "OK";
  // The controls the engine never addresses: a text above the first row is the prompt, one
  // between a current value and its field is the arrow.
  for (uint32_t i = 0; i < dialog.controlCount; ++i) {
    const ModuleDialogControl& c = dialog.controls[i];
    if (c.id != moduleResource::NoControlId || c.kind != ModuleDialogControl::Label) continue;
    std::string text;
    if (!readText(c.text, text)) continue;
    // With label 1000 at y 20, a text at y 5 of height 10 ends at 15 and becomes the prompt. With
    // the value at x 60 of width 40 and the field at x 120, a text at x 104 of width 10 fits the
    // gap and becomes the arrow. For each, the first non-empty text found is kept.
    const RenameLayout::Place& note = layout.notes[0];
    const RenameLayout::Place& field = layout.fields[0];
    if (c.y + c.height <= layout.labelPlaces[0].y && layout.prompt.empty()) layout.prompt = text;
    else if (c.x >= note.x + note.width && c.x + c.width <= field.x && layout.arrow.empty()) layout.arrow = text;
  }
  return layout;
}

void readModuleResources() {
  ExtensionModule& module = engine().module;
  // Cleared first, because without the exported function nothing below assigns them and the values
  // of an earlier read would stay.
  module.menuBar.reset();
  module.renameLayout.reset();
  auto resource = reinterpret_cast<ModuleResourceFunction>(module.library.symbol("ModuleResource"));
  std::string why = "the module exports no resources";
  const void* menu = resource ? resource(moduleResource::KindMenu, moduleResource::MenuBar) : nullptr;
  if (resource) module.menuBar = menuBarFromRecord(menu, why);
  if (!module.menuBar)
    trace(TraceLevel::Warning, "extension module: menu %u is not used (%s); the engine's own menu bar stays",
          moduleResource::MenuBar, why.c_str());
  why = "the module exports no resources";
  const void* dialog = resource ? resource(moduleResource::KindDialog, moduleResource::RenameDialog) : nullptr;
  if (resource) module.renameLayout = renameLayoutFromRecord(dialog, why);
  if (!module.renameLayout)
    trace(TraceLevel::Warning, "extension module: dialog %u is not used (%s); the engine's own rename dialog stays",
          moduleResource::RenameDialog, why.c_str());
}
