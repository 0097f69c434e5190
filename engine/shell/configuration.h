// Reading the game's configuration at start-up: the initialisation file, the package files, the
// extension settings file and the per-user settings, into the configuration record and the
// settings the subsystems keep.
#pragma once
#include <string>

struct GameConfiguration {
  std::string startScenario;  // "Start": the first scenario file
  bool vectorBlend = true;    // "MMXCPU" not 0
  bool partsCursor = true;    // "OrgCursor" = 1: the cursors come from the parts sheet
  bool debugGiven = false;    // "Debug": the debug check value that turns debug mode on
  uint32_t debugValue = 0;
  uint32_t debugCheck = 0;    // this game's value (see debug_check.h)
};

// Reads the initialisation file, registers the packages and reads the extension settings file.
// False after a reported start-up error.
bool readConfiguration(GameConfiguration& out);
// Reads the user settings of the game's KEY= into the subsystems.
void applyUserSettings();
