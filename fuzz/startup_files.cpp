// Feeds arbitrary bytes to the start-up readers: the initialisation file, the extension settings
// file (folded as the engine folds it) and an automation action file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/shell/automation.h"
#include "engine/shell/extension_settings.h"
#include "engine/shell/ini_file.h"
#include "engine/storage/scenario_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine fresh;  // settings values are expressions, read against the engine's variables
  std::string text(reinterpret_cast<const char*>(data), size);
  IniFile ini;
  ini.parse(text);
  (void)ini.getInt("GameData", "MMXCPU", 1);
  (void)ini.getString("GameData", "Start", "");

  std::vector<char> folded(text.begin(), text.end());
  folded.push_back(0);
  if (foldScenarioCase(folded.data(), size, "NVQEX.INI")) {
    ExtensionSettings settings;
    parseExtensionSettings(folded.data(), settings);
  }

  std::vector<PlayerAction> actions;
  std::string error;
  (void)parsePlayerActions(text, actions, error);
  return 0;
}
