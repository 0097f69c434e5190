// The extension module's resources as the shell uses them: its menu bar (menu 101) becomes the
// main window's menu bar, and its rename dialog (dialog 107) gives the rename dialog its caption,
// prompt, labels and sizes. The module's records are checked first; a module without them, or
// with a record of another layout, leaves the engine's own menu bar and dialog in place.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_state.h"

// The rename dialog as the module lays it out; texts UTF-8, places in dialog units.
struct RenameLayout {
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::string caption, prompt, arrow, okLabel;
  std::string fontFace;
  int fontPoints = 0;
  int width = 0, height = 0;
  std::string labels[2];  // the labels' own texts, shown when the scenario gives none
  Place labelPlaces[2], notes[2], fields[2];
};

// The menu bar of a menu record (ModuleMenuRecord): one menu a popup, a top-level item a menu
// that is itself a command. Nothing, with `why`, when the record is not one the engine reads.
std::optional<std::vector<platform::UiMenu>> menuBarFromRecord(const void* record, std::string& why);
// The rename layout of a dialog record (ModuleDialogRecord) that has the controls the engine
// fills (labels 1000 and 1001, current values 1027 and 1028, fields 1029 and 1030, button 1).
std::optional<RenameLayout> renameLayoutFromRecord(const void* record, std::string& why);

// At load, after the link exchange: reads the loaded module's menu bar and rename dialog into
// the engine's module record; traces why a resource is not taken.
void readModuleResources();
