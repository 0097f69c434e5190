/*
 * Finds a resource by name, either through a directory merged from the registered packages or as a
 * loose file under the install folder, and returns its bytes. registerPackage fills packagePaths
 * and directory at start-up; the readers then look up an upper-cased key there and open the
 * package that holds it. config.packageMode picks between packages and kind folders. Successful
 * reads may be recorded in seenNames, which is shared between threads and used under seenLock.
 */
#include "engine/storage/resources.h"

#include <mutex>
#include <set>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/core/report.h"
#include "engine/storage/package_file.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

constexpr size_t kMaxPackages = 16;

// "このシナリオはパッケージファイルではありません"
constexpr const char* kFolderModeNote =
    "\x82\xB1\x82\xCC\x83V\x83i\x83\x8A\x83I\x82\xCD\x83p\x83" "b\x83P\x81[\x83W\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";

const char* kindFolder(ResourceKind kind) {
  switch (kind) {
    case resourceKind::Scenario: case resourceKind::Settings: return "MES\\";
    case resourceKind::Image: return "GRD\\";
    case resourceKind::Sound: return "SND\\";
    default: return "KOE\\";  // Voice and above
  }
}

std::optional<std::filesystem::path> resolve(std::string_view relative) {
  return platform::resolveGamePath(engine().config.installFolder, relative);
}

// A loose file below the install folder; `relative` uses "\\" and any case.
std::unique_ptr<ResourceBlock> readInstalledFile(std::string_view relative) {
  auto block = std::make_unique<ResourceBlock>();
  // The last argument asks for one extra byte after the contents, which is why the length is one
  // less than the buffer.
  if (!platform::readGameFile(engine().config.installFolder, relative, block->bytes, 1)) return nullptr;
  block->size = block->bytes.size() - 1;
  return block;
}

std::unique_ptr<ResourceBlock> readKindFolderFile(std::string_view name, ResourceKind kind) {
  return readInstalledFile(std::string(kindFolder(kind)) + std::string(name));
}

// `packed` tells two kinds of null apart: false means no package lists the name, true means one
// does but its entry could not be read. `key` must already be upper-cased.
std::unique_ptr<ResourceBlock> readPackedFile(const std::string& key, bool& packed) {
  const Resources& resources = engine().resources;
  auto found = resources.directory.find(key);
  packed = found != resources.directory.end();
  if (!packed) return nullptr;
  return readPackageEntry(resources.packagePaths[found->second.package], found->second.offset);
}

// A failed read passes through as null and leaves no record, even when `record` is set.
std::unique_ptr<ResourceBlock> recordIfAsked(std::unique_ptr<ResourceBlock> block, const std::string& key,
                                             bool record) {
  if (block && record) {
    Resources& resources = engine().resources;
    std::lock_guard guard(resources.seenLock);
    resources.seenNames.insert(key);
  }
  return block;
}

// registerPackage deals with success, an unopened file and both version errors itself, so the
// default here stands for a truncated header.
const char* brokenPackageReason(PackageReadStatus status) {
  switch (status) {
    case PackageReadStatus::noBanner: return "the banner does not end";
    case PackageReadStatus::noteTooLong: return "a note is longer than 255 bytes";
    default: return "the file ends inside its header";
  }
}

}  // namespace

int registerPackage(std::string_view name) {
  Resources& resources = engine().resources;
  std::string nameText(name);
  if (resources.packagePaths.size() >= kMaxPackages) {
    trace(TraceLevel::Error, "package %s not registered: at most %zu packages", nameText.c_str(), kMaxPackages);
    return -1;
  }
  auto path = resolve(name);
  if (!path) return -2;
  PackageDirectory directory;
  PackageReadStatus status = readPackageDirectory(*path, directory);
  switch (status) {
    case PackageReadStatus::ok: break;
    case PackageReadStatus::cannotOpen: return -2;
    // Errors 9 and 10 have fixed texts (old and new data files) and close the engine window.
    case PackageReadStatus::oldVersion: reportError(errorCode::PackageTooOld, ""); return 0;
    case PackageReadStatus::newVersion: reportError(errorCode::PackageTooNew, ""); return 0;
    default:
      trace(TraceLevel::Error, "package %s not registered: %s", nameText.c_str(), brokenPackageReason(status));
      return -1;
  }

  // Taken before the push, so it is the index the new path gets. A refused package has returned by
  // now and uses up none of the 16 places.
  size_t number = resources.packagePaths.size();
  resources.packagePaths.push_back(*path);
  for (const PackageDirectoryEntry& entry : directory.entries) {
    // The sum is made in 64 bits so that an offset near 4 GiB cannot wrap. In a file of 1000
    // bytes, offset 992 just leaves room for the 8-byte header and 993 is skipped. The packed data
    // itself is checked when the entry is read.
    if (static_cast<uint64_t>(entry.offset) + kPackageEntryHeaderBytes > directory.fileSize) {
      trace(TraceLevel::Warning, "package %s: entry %s lies outside the file", nameText.c_str(), entry.name.c_str());
      continue;
    }
    // Names go in as stored, without folding, so a lookup has to bring the upper-cased form. An
    // earlier package keeps its entry when a later one repeats the name.
    resources.directory.try_emplace(entry.name, Resources::PackageEntry{number, entry.offset});  // the first one wins
  }
  engine().config.packageNotes = directory.notes;  // the last registered package's notes are shown
  return 0;
}

void setFolderModeNotes() { engine().config.packageNotes = {kFolderModeNote, "", "", ""}; }

// Paths and directory go together because the entries hold positions in packagePaths. The lock
// covers just seenNames, the part that threads share.
void Resources::forgetAll() {
  packagePaths.clear();
  directory.clear();
  std::lock_guard guard(seenLock);
  seenNames.clear();
}

std::unique_ptr<ResourceBlock> readResourcePages(std::string_view name, ResourceKind kind, bool record) {
  std::string key = platform::upperSjis(name);
  std::unique_ptr<ResourceBlock> block;
  if (engine().config.packageMode) {
    bool packed = false;
    block = readPackedFile(key, packed);
    // Tests `packed` and not `block`: a listed entry that fails to read gives null instead of
    // falling back to a loose file.
    if (!packed) block = readInstalledFile(name);  // not packed: the install folder root
  } else {
    block = readKindFolderFile(name, kind);
    if (!block) block = readInstalledFile(name);
  }
  return recordIfAsked(std::move(block), key, record);
}

// Follows the search order of readResourcePages, so a change to one needs the same change in the
// other.
std::optional<std::filesystem::path> looseResourcePath(std::string_view name, ResourceKind kind) {
  if (engine().config.packageMode) {
    // Being listed is enough here; whether the entry can be read is not tried.
    if (engine().resources.directory.count(platform::upperSjis(name))) return std::nullopt;
  } else if (auto inFolder = resolve(std::string(kindFolder(kind)) + std::string(name))) {
    return inFolder;
  }
  return resolve(name);
}

// Has no fallback to the install folder root, so a null here does not mean that readResourcePages
// would fail for the same name.
std::unique_ptr<ResourceBlock> readResourceBlock(std::string_view name, ResourceKind kind, bool record) {
  std::string key = platform::upperSjis(name);
  std::unique_ptr<ResourceBlock> block;
  if (engine().config.packageMode) {
    bool packed = false;
    block = readPackedFile(key, packed);  // packed names only
  } else {
    block = readKindFolderFile(name, kind);  // the kind folder only
  }
  return recordIfAsked(std::move(block), key, record);
}

bool wasResourceRead(std::string_view name) {
  std::string key = platform::upperSjis(name);
  Resources& resources = engine().resources;
  std::lock_guard guard(resources.seenLock);
  return resources.seenNames.count(key) != 0;
}

// Adds the name without looking for a file; repeating it changes nothing.
void markResourceRead(std::string_view name) {
  std::string key = platform::upperSjis(name);
  Resources& resources = engine().resources;
  std::lock_guard guard(resources.seenLock);
  resources.seenNames.insert(std::move(key));
}

// The copy is built while the lock is held, so the caller can walk it while other threads go on
// recording.
std::vector<std::string> seenResources() {
  Resources& resources = engine().resources;
  std::lock_guard guard(resources.seenLock);
  return {resources.seenNames.begin(), resources.seenNames.end()};
}
