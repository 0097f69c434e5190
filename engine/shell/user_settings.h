// The per-user settings (the settings store under "Software" + the KEY= value): read once at
// start-up into the subsystems' settings, written back at exit. Without a KEY= nothing is written.
// The engine's `userSettings`.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

// The readable window's factors: the largest, and the one it is turned on with by default.
constexpr uint32_t kMostReadableFactor = 4, kDefaultReadableFactor = 2;

struct UserSettings {
  uint32_t cdPlay = 1;
  uint32_t fullScreen = 1;            // default: FULLSCREENMODE=
  std::string msgFont;                // CP932 face name; default "ＭＳ ゴシック"
  uint32_t msgWidth = 400;            // font weight
  uint32_t msgSpeed = 50;
  uint8_t wndType = 0;                // written at exit; read but not applied
  uint32_t msgSkip = 0;
  uint32_t bgmVol = 100, effectVol = 100, talkVol = 100;
  uint8_t chgMode = 2;
  bool msgBkColorGiven = false;
  uint32_t msgBkColor = 0xA07050;     // 0xRRGGBB
  uint32_t msgTrans = 1;
  // How the picture is scaled into the window: "sharp", "whole" (pixel-exact whole factors) or
  // "smooth"; and the window's place and size at the last exit (width 0: none yet, the window
  // opens at the largest whole magnification that fits the desktop).
  std::string scaling = "sharp";
  int32_t windowX = 0, windowY = 0;
  uint32_t windowWidth = 0, windowHeight = 0;
  // The reading aids, each also a command-line option that wins for its run: the
  // photosensitivity-safe mode and reading pages aloud (0 off, 1 on), and the text stream's
  // socket ("default": the private runtime folder) and file (empty: none).
  uint32_t safeFlashes = 0, readAloud = 0;
  std::string textSocket, textLog;
  // The readable window: 0 off, else the factor its text is magnified by (1 to 4).
  uint32_t readableWindow = 0;

  // Replaces these with the settings of `registryKey` (may be empty: all defaults).
  void load(const std::string& registryKey, uint32_t fullScreenDefault);
  // Writes them back with the install folder; false when no key was given or the write failed
  // (reported as error 13, the disk-write message, unless the game runs from a CD).
  bool save(const std::string& registryKey, const std::filesystem::path& installFolder) const;
};
