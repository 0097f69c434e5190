/*
 * Brings the extension module into the engine at start-up and takes it out at exit. Loading reads
 * the named resource from the game's data, chooses a library by the resource's bytes and the
 * player's permission, then performs the link exchange, binds the four named screens and reads the
 * module's resources. The steps share the engine's `module` record, whose name and origin are
 * filled in only after a library has opened. Unloading clears the pointers into the library before
 * closing it.
 */
#include "engine/shell/module_loader.h"

#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/storage/resources.h"
#include "platform/settings_store.h"

namespace {

// The player's permission for native code from the game's files, as a user setting.
bool playerAllowsGameModule(const ModuleLoadOptions& options) {
  // The command-line option is enough by itself. Otherwise a missing registry key, a missing value
  // and a value of 0 all mean no.
  if (options.allowGameModule) return true;
  const std::string& key = engine().extension.registryKey;
  if (key.empty()) return false;
  auto allowed = platform::SettingsStore(key).getNumber("AllowGameModule");
  return allowed && *allowed != 0;
}

bool openOwnModule(const ModuleLoadOptions& options) {
  ExtensionModule& module = engine().module;
  std::string error;
  if (!module.library.open(options.ownModule, error)) {
    trace(TraceLevel::Warning, "extension module: the engine's own module %s cannot be loaded (%s): no module",
          options.ownModule.string().c_str(), error.c_str());
    return false;
  }
  module.fileName = options.ownModule.string();
  module.fromGameData = false;
  return true;
}

// The game's native library, through a file only this user can read, removed once loaded (the
// loaded library stays mapped without it).
bool openGameModule(const std::string& name, const ResourceBlock& block) {
  ExtensionModule& module = engine().module;
  std::string error;
  auto path = platform::writePrivateTemporaryFile(block.data(), block.size, error);
  if (!path) {
    trace(TraceLevel::Warning, "extension module %s: %s: no module", name.c_str(), error.c_str());
    return false;
  }
  bool opened = module.library.open(*path, error);
  // Removed before the result is looked at, so a failed load leaves no file behind either.
  platform::removePrivateTemporaryFile(*path);
  if (!opened) {
    trace(TraceLevel::Warning, "extension module %s cannot be loaded (%s): no module", name.c_str(), error.c_str());
    return false;
  }
  module.fileName = name;
  module.fromGameData = true;
  return true;
}

// Opens the library the resource stands for: the game's own when it is native and allowed,
// else the engine's own module.
bool openModuleFor(const std::string& name, const ResourceBlock& block, const ModuleLoadOptions& options) {
  // The format is tested before the permission, so a library of another platform never raises the
  // question of permission.
  if (!platform::isNativeSharedLibrary(block.data(), block.size)) {
    trace(TraceLevel::Info,
          "extension module %s is not a shared library of this platform and is not run; the engine's own module "
          "takes its place",
          name.c_str());
    return openOwnModule(options);
  }
  if (!playerAllowsGameModule(options)) {
    trace(TraceLevel::Warning,
          "extension module %s is native code from the game's files and is not run without the player's "
          "permission (--allow-game-module or the user setting AllowGameModule=1); the engine's own module takes its "
          "place",
          name.c_str());
    return openOwnModule(options);
  }
  trace(TraceLevel::Warning, "extension module %s: running native code from the game's files, as allowed",
        name.c_str());
  // If the allowed library fails to open, the load fails; the engine's own module is not tried
  // instead.
  return openGameModule(name, block);
}

// Fills slots 0 to 3; the slots from 4 on belong to `performModuleLinks`.
void bindScreenExport(int index, const char* name) {
  engine().state.screenHandlers[static_cast<size_t>(index)] =
      reinterpret_cast<ScreenHandler>(engine().module.library.symbol(name));
}

}  // namespace

bool loadExtensionModule(const ModuleLoadOptions& options) {
  const std::string name = engine().extension.resource;
  if (name.empty()) return false;
  auto block = readResourcePages(name, resourceKind::Scenario, false);
  if (!block) {
    trace(TraceLevel::Warning, "extension module %s is not in the game's data: no module", name.c_str());
    return false;
  }
  if (!openModuleFor(name, *block, options)) return false;
  ExtensionModule& module = engine().module;
  // A library without this export still counts as loaded: the exchange is skipped and the steps
  // below go on.
  if (auto link = reinterpret_cast<ModuleLinkFunction>(module.library.symbol("ModuleLink"))) performModuleLinks(link);
  // The four screens are bound by name, with or without the link export.
  bindScreenExport(0, "SelectScreen");
  bindScreenExport(1, "SystemCall");
  bindScreenExport(2, "LoadScreen");
  bindScreenExport(3, "SaveScreen");
  readModuleResources();
  trace(TraceLevel::Info, "extension module %s loaded from %s", name.c_str(),
        module.fromGameData ? "the game's data" : module.fileName.c_str());
  return true;
}

void unloadExtensionModule() {
  ExtensionModule& module = engine().module;
  // Makes a second call, or a call when no module was loaded, do nothing.
  if (!module.library.isOpen()) return;
  // Nothing may call into the library once it is gone.
  engine().state.screenHandlers.fill(nullptr);
  engine().tags.moduleHandlers.fill(nullptr);
  // With the link null, `sendScreenTextSurface` and `moduleSystemReport` return without calling
  // the module.
  module.link = nullptr;
  module.labelFont.reset();
  module.menuBar.reset();
  module.renameLayout.reset();
  module.library.close();
  module.fileName.clear();
  module.fromGameData = false;
}
