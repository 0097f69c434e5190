// Files under the install folder. Game data names files the Windows way: case-insensitive,
// "\" as separator, Shift-JIS. This layer finds the matching UTF-8 file on disk and refuses any
// name that would leave the folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Resolves `relativeSjis` (a CP932 name such as "GRD\\BG01.JPG") below `base`, comparing each
// component case-insensitively against the directory entries. Refuses "..", absolute paths,
// drive letters and empty components, and symbolic links that lead out of `base` (links that
// stay below it are followed). Returns the existing path, or nothing. Any thread.
std::optional<std::filesystem::path> resolveGamePath(const std::filesystem::path& base, std::string_view relativeSjis);

// Like resolveGamePath, but only for a regular file: a folder, a FIFO or a device gives nothing,
// at once. For files that another library opens by their path (videos, songs).
std::optional<std::filesystem::path> resolveGameFile(const std::filesystem::path& base, std::string_view relativeSjis);

// True when `relativeSjis` is a name that stays below any base folder: not absolute, no drive
// letter, no ".." and no empty component. resolveGamePath refuses every other name.
bool isSafeGameName(std::string_view relativeSjis);

// Like resolveGamePath, but the last component need not exist yet (for files the engine writes):
// existing folders are matched case-insensitively, the new name is converted to UTF-8 as given.
std::optional<std::filesystem::path> resolveGamePathForWrite(const std::filesystem::path& base,
                                                             std::string_view relativeSjis);

// Reads the regular file that `relativeSjis` names below `base` (resolved as resolveGamePath
// does), opening each component below `base` so that no link can lead out of it while the name
// is walked. Anything but a regular file (a FIFO, a device, a folder) is refused at once.
bool readGameFile(const std::filesystem::path& base, std::string_view relativeSjis, std::vector<uint8_t>& out,
                  size_t extra = 0);

// Tests only: false walks names one component at a time with real-path checks, as on kernels
// without beneath-resolution; true (the default) lets the kernel keep the walk below the base.
void useKernelBeneathResolution(bool use);

// Reads a whole regular file; anything else is refused without waiting. `extra` zero bytes are appended behind the data (for NUL-terminated text).
bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, size_t extra = 0);

// Opens a regular file for reading in binary and sets `size` to its size; nothing when `path`
// is not a regular file or cannot be opened. For files read in parts (packages).
std::unique_ptr<std::istream> openInputStream(const std::filesystem::path& path, uint64_t& size);

// The last-write time of a regular file in seconds since 1970 (UTC); nothing when there is none.
std::optional<int64_t> lastWriteSeconds(const std::filesystem::path& path);

// Writes `data` to a temporary file beside `target`, flushes it to disk, then renames it over
// `target`, so that a crash never leaves a half-written file. `tempName` is the temporary's name.
bool writeFileSafely(const std::filesystem::path& target, const void* data, size_t size,
                     std::string_view tempName);

// Appends `data` at the end of `path` (created when missing) and closes it again; false when it
// cannot be opened or written, and when `path` is a symbolic link or not a regular file.
bool appendToFile(const std::filesystem::path& path, std::string_view data);

// A file written piece by piece while a run goes on (logs, dumps). Opening creates it or empties
// it; each write goes to the system at once, so a crash loses nothing already written. One
// writer at a time: callers that share one lock it themselves.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { close(); }

  // Closes what was open, then creates or empties `path`. False when it cannot be written.
  bool open(const std::filesystem::path& path);
  // Writes all of `data`; false (and nothing more is written) after a failed write.
  bool write(std::string_view data);
  // Closes the file; false when the system reports that data was lost.
  bool close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The entry of `folder` whose name equals `nameUtf8` ignoring case (ASCII, full-width Latin,
// Greek, Cyrillic), the exact name first; nothing when there is none. Any thread.
std::optional<std::filesystem::path> findEntryNoCase(const std::filesystem::path& folder, std::string_view nameUtf8);

// The names (UTF-8) of the regular files directly in `folder`, sorted; empty when it cannot be read.
std::vector<std::string> filesInFolder(const std::filesystem::path& folder);

// True when two UTF-8 names are equal ignoring case as findEntryNoCase compares them.
bool sameNameNoCase(std::string_view a, std::string_view b);

// The folder that holds the running executable.
std::filesystem::path executableFolder();
// The running executable itself (for tools that carry data behind their own image).
std::filesystem::path executablePath();

}  // namespace platform
