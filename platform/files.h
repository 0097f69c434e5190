// Files under the install folder. Game data names files the Windows way: case-insensitive,
// "\" as separator, Shift-JIS. This layer finds the matching UTF-8 file on disk and refuses any
// name that would leave the folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// Resolves `relativeSjis` (a CP932 name such as "GRD\\BG01.JPG") below `base`, comparing each
// component case-insensitively against the directory entries. Refuses "..", absolute paths,
// drive letters and empty components. Returns the existing path, or nothing. Any thread.
std::optional<std::filesystem::path> resolveGamePath(const std::filesystem::path& base, std::string_view relativeSjis);

// Like resolveGamePath, but the last component need not exist yet (for files the engine writes):
// existing folders are matched case-insensitively, the new name is converted to UTF-8 as given.
std::optional<std::filesystem::path> resolveGamePathForWrite(const std::filesystem::path& base,
                                                             std::string_view relativeSjis);

// Reads a whole file. `extra` zero bytes are appended behind the data (for NUL-terminated text).
bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, size_t extra = 0);

// Writes `data` to a temporary file beside `target`, flushes it to disk, then renames it over
// `target`, so that a crash never leaves a half-written file. `tempName` is the temporary's name.
bool writeFileSafely(const std::filesystem::path& target, const void* data, size_t size,
                     std::string_view tempName);

// The entry of `folder` whose name equals `nameUtf8` ignoring case (ASCII, full-width Latin,
// Greek, Cyrillic), the exact name first; nothing when there is none. Any thread.
std::optional<std::filesystem::path> findEntryNoCase(const std::filesystem::path& folder, std::string_view nameUtf8);

// True when two UTF-8 names are equal ignoring case as findEntryNoCase compares them.
bool sameNameNoCase(std::string_view a, std::string_view b);

// The folder that holds the running executable.
std::filesystem::path executableFolder();

}  // namespace platform
