// Resources: every file a game ships is asked for by a bare name and a kind, and comes back as one
// zero-filled block holding the whole file followed by at least one NUL byte. The block comes from
// the resource folders (folder mode) or from the package files (package mode).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a resource is, which chooses its folder in folder mode: kinds above Voice are voices too.
using ResourceKind = int;
namespace resourceKind {
constexpr ResourceKind Scenario = 0;  // MES\: scenario texts and the extension module
constexpr ResourceKind Settings = 1;  // MES\: the extension settings and the window skin files
constexpr ResourceKind Image = 2;     // GRD\: pictures
constexpr ResourceKind Sound = 3;     // SND\: music and sound effects
constexpr ResourceKind Voice = 4;     // KOE\: voices
}  // namespace resourceKind

// An owned block of file bytes; `size` is the file's length, data()[size] is always 0.
struct ResourceBlock {
  std::vector<uint8_t> bytes;  // size + at least one NUL
  size_t size = 0;
  const uint8_t* data() const { return bytes.data(); }
  const char* text() const { return reinterpret_cast<const char*>(bytes.data()); }
};

// The engine's resources: the registered packages and the names of the resources read.
class Resources {
 public:
  // Forgets every package and every name read (start-up, before the packages are registered).
  void forgetAll();

  struct PackageEntry {
    size_t package = 0;  // position in packagePaths
    uint32_t offset = 0;
  };
  // Written only during start-up, before the game thread exists; read-only afterwards.
  std::vector<std::filesystem::path> packagePaths;
  std::unordered_map<std::string, PackageEntry> directory;  // upper-case name as stored

  // The game thread and the UI thread (the quick-save sound) both record reads.
  std::mutex seenLock;
  std::set<std::string> seenNames;
};

// The operations below work on the running engine's resources.

// Registers a package file (name relative to the install folder). 0 when done or refused after a
// version error (errors 9 and 10 reported), -2 when the file cannot be opened, -1 when it is
// refused with a trace (a 17th package, or a header that does not fit in the file). Start-up only.
int registerPackage(std::string_view name);
// Folder mode: the package notes shown by the version dialog say that there is no package.
void setFolderModeNotes();

// The engine's reader: package directory, then the loose file in the install folder root;
// in folder mode the kind folder, then the root.
std::unique_ptr<ResourceBlock> readResourcePages(std::string_view name, ResourceKind kind, bool record);
// The loose file readResourcePages would read, for watching it on disk; nothing when the name is
// packed or there is no such file.
std::optional<std::filesystem::path> looseResourcePath(std::string_view name, ResourceKind kind);
// The graphics library's and the module's reader: packages only, or the kind folder only.
std::unique_ptr<ResourceBlock> readResourceBlock(std::string_view name, ResourceKind kind, bool record);

bool wasResourceRead(std::string_view name);
void markResourceRead(std::string_view name);
std::vector<std::string> seenResources();  // upper-cased names, sorted
