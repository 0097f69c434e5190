#include "engine/shell/configuration.h"

#include <cstdio>

#include "engine/scene/message_window.h"
#include "engine/scene/transitions.h"
#include "engine/script/control_flow.h"
#include "engine/script/engine_state.h"
#include "engine/script/waits.h"
#include "engine/engine.h"
#include "engine/shell/extension_settings.h"
#include "engine/shell/ini_file.h"
#include "engine/core/report.h"
#include "engine/shell/user_settings.h"
#include "engine/storage/resources.h"
#include "engine/storage/scenario_file.h"
#include "engine/storage/system_values.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// The initialisation file: the program's base name with ".INI", found case-insensitively.
bool readInitialisation(IniFile& ini, GameConfiguration& out) {
  auto path = platform::resolveGamePath(gConfig.installFolder, gConfig.iniName);
  if (!path || !ini.load(*path)) {
    reportError(2, "");
    return false;
  }
  out.startScenario = ini.getString("GameData", "Start", "");
  if (out.startScenario.empty() || out.startScenario.size() > 31) {
    reportError(2, "");
    return false;
  }
  gConfig.packageMode = ini.getInt("Debug", "FilePack", 1) == 1;
  gClickMarkCount = ini.getInt("GameData", "ClickMarkCount", gClickMarkCount.load());
  gClickMarkSpeed = ini.getInt("GameData", "ClickMarkSpeed", gClickMarkSpeed.load());
  gCursorAnime = ini.getInt("GameData", "CursorAnime", gCursorAnime.load());
  out.vectorBlend = ini.getInt("GameData", "MMXCPU", 1) != 0;
  setMmxAllowed(out.vectorBlend);
  gTitleScenario = ini.getString("GameData", "Select", "");
  if (gTitleScenario.size() > 31) gTitleScenario.clear();
  return true;
}

void registerPackages(const IniFile& ini) {
  engine().resources.forgetAll();
  if (!gConfig.packageMode) {
    setFolderModeNotes();
    return;
  }
  if (auto name = ini.get("GameData", "Data")) registerPackage(*name);
  for (int i = 0; i <= 254; ++i) {
    auto name = ini.get("GameData", "Data" + std::to_string(i));
    if (!name) break;
    registerPackage(*name);
  }
}

bool readExtensionSettings() {
  std::string name = "NVQEX.INI";
  auto block = readResourcePages(name, 1, false);
  if (!block) {
    reportError(1, platform::utf8ToSjis("拡張設定ファイルが見つかりません"));
    reportError(15, "ReadInit");
    return false;
  }
  foldScenarioCase(reinterpret_cast<char*>(block->bytes.data()), block->size, name);
  if (closeRequestedByError()) return false;
  gExtension = ExtensionSettings{};
  parseExtensionSettings(block->text(), gExtension);
  if (gExtension.screenSizeGiven && gExtension.screenWidth > 0 && gExtension.screenHeight > 0 &&
      gExtension.screenWidth <= 4096 && gExtension.screenHeight <= 4096) {
    gConfig.screenWidth = gExtension.screenWidth;
    gConfig.screenHeight = gExtension.screenHeight;
  }
  gConfig.gameTitle = gExtension.title;
  engine().systemValues.runFromCd = gExtension.canRunFromCd == 1;
  return true;
}

}  // namespace

bool readConfiguration(GameConfiguration& out) {
  IniFile ini;
  if (!readInitialisation(ini, out)) return false;
  registerPackages(ini);
  if (closeRequestedByError()) return false;
  return readExtensionSettings();
}

void applyUserSettings() {
  loadUserSettings(gExtension.registryKey, gExtension.fullScreenMode == 1 ? 1 : 0);
  const UserSettings& s = gUserSettings;
  gMsgSkip = static_cast<int32_t>(s.msgSkip);
  gEngine.messageFont = FontRecord{};
  std::snprintf(gEngine.messageFont.face.data(), gEngine.messageFont.face.size(), "%s", s.msgFont.c_str());
  gEngine.messageFont.weight = static_cast<int32_t>(s.msgWidth);
  gMsgSpeed = static_cast<int32_t>(s.msgSpeed);
  gMsgTrans = static_cast<int32_t>(s.msgTrans);
  if (s.msgBkColorGiven) gMsgBkColor = s.msgBkColor;
  gTransitionSettings.user = s.chgMode;
}
