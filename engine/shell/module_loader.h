// Loading the extension module at start-up. The extension settings name the module's resource
// ("RESOURCE="); its bytes come from the game's data. A Windows library (the form games ship) is
// never run: the module built with the engine, next to the program, takes its place. A native
// library from the game's data is code from the game's files, so it runs only when the player
// allows it (--allow-game-module or the user setting "AllowGameModule"); it is loaded through a
// private temporary file that is removed at once. The engine's `module`.
#pragma once
#include <filesystem>
#include <string>

#include "engine/graphics/blit.h"
#include "engine/shell/module_links.h"
#include "engine/shell/module_resources.h"
#include "platform/shared_library.h"

// The module's file name as the engine builds it, next to the program.
inline constexpr const char* kOwnModuleFile = "NVQ_lyre.so";

struct ExtensionModule {
  platform::SharedLibrary library;
  std::string fileName;       // what was loaded (the resource's name, or the own module's path)
  bool fromGameData = false;  // the game's own library, loaded with the player's permission
  ModuleLinkFunction link = nullptr;

  // What the module was handed; kept here while it is loaded.
  ModuleConfigRecord configRecord;
  ModuleWindowRecord windowRecord;
  ModuleTextSurface screenSurface;
  FontHandle labelFont;  // the font of link 35, for link 20's labels

  // Its resources, when it has them in a layout the engine reads (menu 101, dialog 107).
  std::optional<std::vector<platform::UiMenu>> menuBar;
  std::optional<RenameLayout> renameLayout;
};

struct ModuleLoadOptions {
  std::filesystem::path ownModule;  // the module built with the engine
  bool allowGameModule = false;     // --allow-game-module
};

// Start-up, after the tag table is built: loads and links the module named by "RESOURCE=".
// Without the entry no module is loaded. True when a module is loaded.
bool loadExtensionModule(const ModuleLoadOptions& options);
// Exit: frees the library; its handlers and tags are gone with it.
void unloadExtensionModule();
