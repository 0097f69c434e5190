/*
 * Reads a game's settings in stages, each building on the one before. The initialisation file
 * settles package or folder mode and names the packages, these are registered, and only then can
 * the extension settings be read as a resource. readConfiguration stops at the first stage that
 * fails. applyUserSettings looks the player's settings up under the registry key from the
 * extension settings, so it belongs after a successful readConfiguration. Results go partly into
 * the GameConfiguration record and partly straight into engine().
 */
#include "engine/shell/configuration.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "engine/graphics/picture_limits.h"
#include "engine/scene/message_window.h"
#include "engine/scene/transitions.h"
#include "engine/script/control_flow.h"
#include "engine/script/engine_state.h"
#include "engine/script/waits.h"
#include "engine/engine.h"
#include "engine/shell/debug_check.h"
#include "engine/shell/extension_settings.h"
#include "engine/shell/ini_file.h"
#include "engine/core/report.h"
#include "engine/shell/user_settings.h"
#include "engine/storage/resources.h"
#include "engine/storage/scenario_file.h"
#include "engine/storage/system_values.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "engine/engine.h"

namespace {

// The initialisation file: the program's base name with ".INI", found case-insensitively.
bool readInitialisation(IniFile& ini, GameConfiguration& out) {
  auto path = platform::resolveGamePath(engine().config.installFolder, engine().config.iniName);
  if (!path || !ini.load(*path)) {
    reportError(errorCode::NotInstalled, "");
    return false;
  }
  out.startScenario = ini.getString("GameData", "Start", "");
  // The start scenario's name must be 1 to 31 bytes long; anything else ends start-up with the
  // same error as a missing file.
  if (out.startScenario.empty() || out.startScenario.size() > 31) {
    reportError(errorCode::NotInstalled, "");
    return false;
  }
  // Only the value 1 means package mode, and a missing key counts as 1.
  engine().config.packageMode = ini.getInt("Debug", "FilePack", 1) == 1;
  // For these three the current values serve as the defaults, so a missing key changes nothing.
  engine().messageSettings.clickMarkCount = ini.getInt("GameData", "ClickMarkCount", engine().messageSettings.clickMarkCount.load());
  engine().messageSettings.clickMarkSpeed = ini.getInt("GameData", "ClickMarkSpeed", engine().messageSettings.clickMarkSpeed.load());
  engine().messageSettings.cursorAnime = ini.getInt("GameData", "CursorAnime", engine().messageSettings.cursorAnime.load());
  out.vectorBlend = ini.getInt("GameData", "MMXCPU", 1) != 0;
  // All pictures together may hold this many MiB (at least enough for the screen pictures).
  setPictureMemoryBudget(int64_t{std::max(ini.getInt("GameData", "PictureMemoryMB", 1024), 64)} << 20);
  out.partsCursor = ini.getInt("GameData", "OrgCursor", 1) == 1;
  // debugGiven keeps a missing or empty key apart from a given 0. Without it the default
  // debugValue of 0 would turn debug mode on for a game whose check value happens to be 0.
  if (auto debug = ini.get("Debug", "Debug"); debug && !debug->empty()) {
    out.debugGiven = true;
    out.debugValue = static_cast<uint32_t>(ini.getInt("Debug", "Debug", 0));
  }
  setMmxAllowed(out.vectorBlend);
  engine().controlFlow.titleScenario = ini.getString("GameData", "Select", "");
  // Unlike the start scenario, a title scenario name that is too long is dropped and start-up goes
  // on.
  if (engine().controlFlow.titleScenario.size() > 31) engine().controlFlow.titleScenario.clear();
  return true;
}

void registerPackages(const IniFile& ini) {
  // Registration starts from nothing, so packages of an earlier call do not linger; folder mode
  // then registers none.
  engine().resources.forgetAll();
  if (!engine().config.packageMode) {
    setFolderModeNotes();
    return;
  }
  if (auto name = ini.get("GameData", "Data")) registerPackage(*name);
  for (int i = 0; i <= 254; ++i) {
    auto name = ini.get("GameData", "Data" + std::to_string(i));
    // The first gap ends the search: with Data0, Data1 and Data3 in the file, Data3 is not
    // registered.
    if (!name) break;
    registerPackage(*name);
  }
}

bool readExtensionSettings(GameConfiguration& out) {
  std::string name = "NVQEX.INI";
  auto block = readResourcePages(name, resourceKind::Settings, false);
  if (!block) {
    reportError(errorCode::Fatal, platform::utf8ToSjis("拡張設定ファイルが見つかりません"));
    reportError(errorCode::InternalError, "ReadInit");
    return false;
  }
  // The check value is taken from the bytes as stored. It must come before foldScenarioCase, which
  // is handed the same buffer for writing and could change the sum.
  out.debugCheck = debugCheckValue(reinterpret_cast<const char*>(block->bytes.data()), block->size, engine().config.packageMode);
  engine().config.debugMode.store(out.debugGiven && out.debugValue == out.debugCheck);
  foldScenarioCase(reinterpret_cast<char*>(block->bytes.data()), block->size, name);
  if (closeRequestedByError()) return false;
  ExtensionSettings& extension = engine().extension;
  // Back to the defaults first, so that a key absent from this file does not keep a value from an
  // earlier read.
  extension = ExtensionSettings{};
  parseExtensionSettings(block->text(), extension);
  // The size is taken only as a pair with both sides from 1 to 4096; 800 by 0 leaves both earlier
  // values in place.
  if (extension.screenSizeGiven && extension.screenWidth > 0 && extension.screenHeight > 0 &&
      extension.screenWidth <= 4096 && extension.screenHeight <= 4096) {
    engine().config.screenWidth = extension.screenWidth;
    engine().config.screenHeight = extension.screenHeight;
  }
  engine().config.gameTitle = extension.title;
  engine().systemValues.runFromCd = extension.canRunFromCd == 1;
  return true;
}

}  // namespace

bool readConfiguration(GameConfiguration& out) {
  IniFile ini;
  if (!readInitialisation(ini, out)) return false;
  registerPackages(ini);
  // registerPackages returns nothing, so an error in it shows only as a close request.
  if (closeRequestedByError()) return false;
  return readExtensionSettings(out);
}

void applyUserSettings() {
  const ExtensionSettings& extension = engine().extension;
  UserSettings& s = engine().userSettings;
  s.load(extension.registryKey, extension.fullScreenMode == 1 ? 1 : 0);
  engine().waits.msgSkip = static_cast<int32_t>(s.msgSkip);
  // The record is reset first, so its fields other than the face and the weight hold their
  // defaults.
  engine().state.messageFont = FontRecord{};
  // A font name longer than the face array is cut to fit and still ends in a NUL.
  std::snprintf(engine().state.messageFont.face.data(), engine().state.messageFont.face.size(), "%s", s.msgFont.c_str());
  engine().state.messageFont.weight = static_cast<int32_t>(s.msgWidth);
  engine().messageSettings.msgSpeed = static_cast<int32_t>(s.msgSpeed);
  engine().messageSettings.msgTrans = static_cast<int32_t>(s.msgTrans);
  // Without a stored colour the present background colour stays.
  if (s.msgBkColorGiven) engine().messageSettings.msgBkColor = s.msgBkColor;
  engine().transitions.settings.user = s.chgMode;
}
