/*
 * Builds a small game on disk for one test: the constructor makes a temporary folder, the builder
 * calls write files under it, and the destructor deletes it. Text arrives as UTF-8 and passes
 * through sjis and then crlf before writeBytes stores it, while file and package hand over raw
 * bytes. The builder calls return the fixture so that they chain; their order matters only when
 * two write the same path, where the later one wins. Trouble with writing is reported as a test
 * failure and the test runs on.
 */
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <fstream>
#include <sstream>

#include "engine/storage/package_writer.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

std::string sjis(const std::string& utf8Text) { return platform::utf8ToSjis(utf8Text); }
std::string utf8(const std::string& sjisText) { return platform::sjisToUtf8(sjisText); }

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// Adds a CR even where one already stands before the LF, so the text must come with bare LFs.
// Working on CP932 bytes is sound because 0x0A is never the second half of a double-byte
// character.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, since writing to an unopened stream also sets its failed
  // state.
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace

GameFixture::GameFixture() {
  // A fresh folder that no other test, in this process or another, can share: create_directory
  // succeeds only for the one that made it.
  static std::random_device entropy;
  static std::atomic<uint64_t> counter{0};
  for (;;) {
    // The counter varies the id within this process even if the random source repeats itself.
    uint64_t id = (uint64_t{entropy()} << 32) ^ entropy() ^ counter.fetch_add(1);
    char name[40];
    std::snprintf(name, sizeof name, "nvq-test-%016llx", static_cast<unsigned long long>(id));
    dir_ = fs::temp_directory_path() / name;
    std::error_code error;
    if (fs::create_directory(dir_, error)) break;
    // A taken name gives false with no error, or file_exists, and the loop tries another id. Other
    // errors, such as a missing parent folder, would come back on each attempt, so they end the
    // loop.
    if (error && error != std::errc::file_exists) {
      ADD_FAILURE() << "cannot create " << dir_ << ": " << error.message();
      break;
    }
  }
}

GameFixture::~GameFixture() {
  std::error_code ignored;
  // The overload with an error code is used because an exception must not leave a destructor.
  fs::remove_all(dir_, ignored);
}

fs::path GameFixture::path(const std::string& relative) const {
  std::string r = relative;
  // "MES\A.TXT" and "MES/A.TXT" thus name the same file on any platform.
  for (char& c : r)
    if (c == '\\') c = '/';
  return dir_ / fs::path(r);
}

GameFixture& GameFixture::ini(const std::string& start, bool packageMode, const std::string& extra) {
  // `extra` gets a closing newline only when it has text without one, so that [Debug] starts on
  // its own line: "A=1" and "A=1\n" give the same file.
  std::string text = "[GameData]\nStart=" + start + "\n" + extra + (extra.empty() || extra.back() == '\n' ? "" : "\n") +
                     "[Debug]\nFilePack=" + (packageMode ? "1" : "0") + "\n";
  writeBytes(path("nvq.ini"), crlf(sjis(text)));
  return *this;
}

GameFixture& GameFixture::extensionSettings(const std::string& utf8Lines) {
  writeBytes(path("MES/NVQEX.INI"), crlf(sjis(utf8Lines)));
  return *this;
}

GameFixture& GameFixture::scenario(const std::string& name, const std::string& utf8Text) {
  // "A.TXT" goes to MES/A.TXT, but "SUB\A.TXT" holds a separator and goes to SUB/A.TXT.
  std::string relative = name.find('/') == std::string::npos && name.find('\\') == std::string::npos ? "MES/" + name : name;
  writeBytes(path(relative), crlf(sjis(utf8Text)));
  return *this;
}

GameFixture& GameFixture::file(const std::string& relative, const std::vector<uint8_t>& bytes) {
  writeBytes(path(relative), std::string(bytes.begin(), bytes.end()));
  return *this;
}

GameFixture& GameFixture::textFile(const std::string& relative, const std::string& utf8Text) {
  writeBytes(path(relative), crlf(sjis(utf8Text)));
  return *this;
}

GameFixture& GameFixture::package(const std::string& name, const std::vector<PackedFile>& files, uint8_t version) {
  std::vector<PackageSourceEntry> entries;
  for (const PackedFile& f : files) entries.push_back({sjis(f.name), f.bytes});
  PackageBuildOptions options;
  options.banner = "test package";
  options.version = version;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!buildPackage(entries, options, bytes, error)) ADD_FAILURE() << "cannot build package: " << error;
  return file(name, bytes);
}

void GameFixture::simple(GameFixture& game, const std::string& utf8Scenario) {
  game.ini("START.TXT").extensionSettings().scenario("START.TXT", utf8Scenario);
}
