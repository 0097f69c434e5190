// Files that replace other files whole, for the update tools: the new content goes into a
// temporary file in the target's folder, is flushed to disk together with the folder, and only
// then takes the target's place in one rename. A process killed at any moment leaves either the
// old file or the new one, never a mixture.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();  // an uncommitted temporary is removed

  // Creates the temporary `tempPath` afresh (a stale one, or anything planted under that name, is
  // removed first and never written through). False when it cannot be created.
  bool create(const std::filesystem::path& tempPath);
  // Appends `size` bytes; false (and every later call fails) when the disk refuses them.
  bool write(const void* data, size_t size);
  // Overwrites bytes already written, at `offset` from the start (a reserved directory).
  bool writeAt(uint64_t offset, const void* data, size_t size);
  uint64_t size() const { return size_; }
  // Sets the access and last-write times, in nanoseconds since 1970 (UTC), given when committed.
  void setTimes(int64_t unixNanoseconds) { times_ = unixNanoseconds; }
  // Flushes the temporary, renames it over `target` and flushes the folder. The target's
  // permissions are kept. False (the temporary removed, the target untouched) on any failure.
  bool commit(const std::filesystem::path& target);
  // Removes the temporary without touching any target.
  void discard();

 private:
  int fd_ = -1;
  bool failed_ = false;
  uint64_t size_ = 0;
  std::optional<int64_t> times_;
  std::filesystem::path tempPath_;
};

// The last-write time of a regular file in nanoseconds since 1970 (UTC); nothing when none.
std::optional<int64_t> lastWriteNanoseconds(const std::filesystem::path& path);

// Copies `source` to `target` through `tempPath` (in the target's folder), never replacing a file
// that exists at `target`: the finished copy is flushed and then linked in under the target's
// name only if that name is still free. The copy gets mode 0644 (a disc's read-only bits go).
enum class CopyResult { copied, targetExists, cannotRead, cannotWrite };
CopyResult copyFileNoOverwrite(const std::filesystem::path& source, const std::filesystem::path& target,
                               const std::filesystem::path& tempPath);

}  // namespace platform
