// Feeds arbitrary bytes as a Shift-JIS name from game data to the name resolution, in a game
// folder that holds folders, a Shift-JIS name, links that stay inside and links that lead out, a
// FIFO and, beside the folder, a secret. Whatever a name resolves to lies inside the folder;
// whatever is read, or handed on as a file's path, is one of the folder's own files, never the
// secret and never the FIFO (which would block). The first byte chooses the kernel's beneath-resolution or the component walk.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

struct Game {
  fs::path root = fs::temp_directory_path() / ("nvq-fuzz-names-" + std::to_string(std::random_device{}()));
  fs::path dir = root / "game";
  fs::path realDir;
  std::set<std::string> contents;

  void file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (path.string().rfind(dir.string(), 0) == 0) contents.insert(text);
  }

  Game() {
    file(root / "SECRET.TXT", "secret");
    file(root / "gamex" / "X.TXT", "secret beside");
    file(dir / "MES" / "START.TXT", "start");
    file(dir / "grd" / "Bg01.jpg", "picture");
    file(dir / "MES" / "\xE8\xA1\xA8\xE7\xA4\xBA.txt", "shift-jis name");  // 表示.txt
    file(dir / "A" / "B" / "C.TXT", "deep");
    fs::create_directory_symlink("MES", dir / "SCENES");
    fs::create_symlink("../grd/Bg01.jpg", dir / "A" / "LINKED.JPG");
    fs::create_directory_symlink(root, dir / "OUT");
    fs::create_symlink("../../SECRET.TXT", dir / "MES" / "SECRET.TXT");
    fs::create_symlink(root / "gamex" / "X.TXT", dir / "X.TXT");
    fs::create_symlink("/etc/passwd", dir / "PASSWD");
    ::mkfifo((dir / "grd" / "FIFO.JPG").c_str(), 0600);
    realDir = fs::canonical(dir);
  }
  ~Game() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

bool inside(const fs::path& path, const fs::path& folder) {
  const std::string p = path.lexically_normal().string(), f = folder.string() + "/";
  return p.rfind(f, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Game game;
  if (size < 1) return 0;
  platform::useKernelBeneathResolution(data[0] & 1);
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);

  if (auto found = platform::resolveGamePath(game.dir, name)) {
    if (!inside(*found, game.dir)) std::abort();
    std::error_code ec;
    const fs::path real = fs::canonical(*found, ec);
    if (ec || !inside(real, game.realDir)) std::abort();
  }
  // The path handed to the libraries that open media by path: a regular file inside, never the FIFO.
  if (auto file = platform::resolveGameFile(game.dir, name)) {
    std::error_code ec;
    const fs::path real = fs::canonical(*file, ec);
    if (ec || !inside(real, game.realDir) || !fs::is_regular_file(real)) std::abort();
  }
  if (auto target = platform::resolveGamePathForWrite(game.dir, name)) {
    if (!inside(*target, game.dir)) std::abort();
  }
  std::vector<uint8_t> bytes;
  if (platform::readGameFile(game.dir, name, bytes) &&
      !game.contents.count(std::string(bytes.begin(), bytes.end())))
    std::abort();
  return 0;
}
