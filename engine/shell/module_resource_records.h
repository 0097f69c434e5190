// The resources an extension module carries for the engine (its menu bar and its rename dialog)
// as plain C records that the module's `ModuleResource` export hands out and the engine checks
// before it uses them. Header only, with no dependency: the module includes it too, so that both
// sides share one layout. Each record starts with its layout version and its size; a record of
// another version or size is refused.
#pragma once
#include <cstdint>

namespace moduleResource {
// Resource kinds, numbered as the window system numbers menus and dialog templates.
constexpr uint32_t KindMenu = 4, KindDialog = 5;
// The resources the engine asks for.
constexpr uint32_t MenuBar = 101, SystemMenu = 102, RenameDialog = 107;
constexpr uint32_t LayoutVersion = 1;
// Limits the engine holds a record to: a larger record is taken as broken.
constexpr uint32_t MaxMenuEntries = 128, MaxDialogControls = 32, MaxTextBytes = 255;
// The identifier of a control that the engine never addresses (prompts, arrows).
constexpr uint16_t NoControlId = 0xFFFF;
}  // namespace moduleResource

// One entry of a menu, in the order it shows: a popup's entries follow it one level deeper.
// Depth 0 is the menu bar itself; text is CP932 and null only for a separator.
struct ModuleMenuEntry {
  enum Kind : uint16_t { Item = 0, Popup = 1, Separator = 2 };
  uint16_t depth;
  uint16_t kind;
  uint32_t command;  // the menu command of an item; 0 for popups and separators
  const char* text;
};

struct ModuleMenuRecord {
  uint32_t version;  // moduleResource::LayoutVersion
  uint32_t size;     // sizeof(ModuleMenuRecord)
  uint32_t entryCount;
  const ModuleMenuEntry* entries;
};

// A control of a dialog, placed in dialog units (a quarter of the font's average character width
// across, an eighth of its height down).
struct ModuleDialogControl {
  enum Kind : uint16_t { Label = 0, SunkenText = 1, Edit = 2, Button = 3 };
  uint16_t id;  // moduleResource::NoControlId for a control the engine never addresses
  uint16_t kind;
  int16_t x, y, width, height;
  const char* text;  // CP932; may be empty, never null
};

struct ModuleDialogRecord {
  uint32_t version;  // moduleResource::LayoutVersion
  uint32_t size;     // sizeof(ModuleDialogRecord)
  const char* caption;   // CP932
  const char* fontFace;  // CP932
  int32_t fontPoints;
  int16_t width, height;  // dialog units
  uint32_t controlCount;
  const ModuleDialogControl* controls;
};

// The module's export: the record of resource `id` of `kind`, owned by the module and valid while
// it is loaded; null when it has none.
using ModuleResourceFunction = const void* (*)(uint32_t kind, uint32_t id);
