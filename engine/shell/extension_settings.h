// The extension settings file ("NVQEX.INI" for the program nvq): one key with its equals sign and
// its value per line, folded to upper case outside double quotes like scenario tags. The engine's
// `extension` holds what start-up read.
#pragma once
#include <cstdint>
#include <string>

struct ExtensionSettings {
  std::string registryKey;  // "Software" + the KEY= value (which starts with a backslash)
  std::string title;
  std::string resource;     // the extension module's resource name
  std::string help, icon;   // install-folder-relative file names
  std::string cdName;       // volume label of the game disc
  bool screenSizeGiven = false;
  int32_t screenWidth = 640, screenHeight = 480;
  int32_t messageWindowKind = -1;  // MSGWND=: 0 built-in, 1 skinned, -1 not given
  int32_t fullScreenMode = 1;      // FULLSCREENMODE=; absent means full screen
  std::string noLineHead, noLineFuta, talkStartChar;
  int32_t canRunFromCd = 0;
};

// Reads the lines of a folded settings text (NUL-terminated, CP932) into `out`. Reading stops at
// the first empty line, at a line of 256 bytes or more, or at a last line without a line end.
void parseExtensionSettings(const char* text, ExtensionSettings& out);
