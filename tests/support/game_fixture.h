// Writes small games into a temporary folder so that tests run the real engine on real files:
// the initialisation file, the extension settings file, Shift-JIS scenarios in MES\, other
// resources, and package files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// CP932 bytes of UTF-8 text (tests write Japanese in UTF-8 and hand the engine CP932).
std::string sjis(const std::string& utf8);
std::string utf8(const std::string& sjisText);

struct PackedFile {
  std::string name;  // UTF-8; stored as CP932
  std::vector<uint8_t> bytes;
};

class GameFixture {
 public:
  GameFixture();   // a new empty folder
  ~GameFixture();  // removes it
  GameFixture(const GameFixture&) = delete;
  GameFixture& operator=(const GameFixture&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path path(const std::string& relative) const;

  // nvq.ini with Start= and FilePack=; `extra` lines go into [GameData].
  GameFixture& ini(const std::string& start, bool packageMode = false, const std::string& extra = "");
  // NVQEX.INI in MES\ (lines joined with CR LF); the default gives a 640 x 480 screen.
  GameFixture& extensionSettings(const std::string& utf8Lines = "TITLE=\"Test\"\nSCREENSIZE=640,480\nMSGWND=0\n");
  // A scenario file in MES\ (or any folder given in `name`), converted to CP932; "\n" becomes CR LF.
  GameFixture& scenario(const std::string& name, const std::string& utf8Text);
  GameFixture& file(const std::string& relative, const std::vector<uint8_t>& bytes);
  GameFixture& textFile(const std::string& relative, const std::string& utf8Text);
  // A package file in the install folder.
  GameFixture& package(const std::string& name, const std::vector<PackedFile>& files, uint8_t version = 6);

  // A simple game: ini, extension settings and one scenario "START.TXT".
  static void simple(GameFixture& game, const std::string& utf8Scenario);

 private:
  std::filesystem::path dir_;
};

std::vector<uint8_t> bytesOf(const std::string& text);
std::string readText(const std::filesystem::path& path);
