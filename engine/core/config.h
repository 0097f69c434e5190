// The configuration record: what start-up learned about the installation and the machine. The
// engine's `config`; filled first at start-up, read-only for the game thread afterwards (except
// where noted).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

struct Config {
  std::filesystem::path installFolder;  // the game's folder; every engine path is built on it
  std::string iniName = "nvq.ini";      // the initialisation file's name in the install folder
  int screenWidth = 640;
  int screenHeight = 480;
  bool packageMode = false;                 // FilePack=1
  std::array<std::string, 4> packageNotes;  // CP932, up to 255 bytes each
  std::string gameTitle;                    // CP932; the caption of message boxes
  std::atomic<bool> debugMode{false};
  bool headless = false;
  // Photosensitivity-safe effects: FLASH a soft change of at most 30 %, at most three a second,
  // and KICK shakes of at most 4 pixels. Off by default: games then look as they were made. The
  // menu turns it on and off while the game runs.
  std::atomic<bool> safeFlashes{false};
};
