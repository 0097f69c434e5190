// Shared libraries: loading one and finding its exports, telling whether bytes are a shared
// library this process can load, and the private temporary file a library read from game data
// is loaded through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the library with every symbol bound at once and kept to itself. False (with the
  // loader's reason in `error`) when it cannot be loaded; a loaded one is closed first.
  bool open(const std::filesystem::path& path, std::string& error);
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  // The address of the export `name`, or null.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

// True when `data` starts with the header of an ELF shared object for this process's word size,
// byte order and machine: anything else (a Windows library, a program, a cut-off file) is not run.
bool isNativeSharedLibrary(const uint8_t* data, size_t size);

// Writes `size` bytes to a new file that only the user can read (mode 0600), inside a new folder
// that only the user can enter (mode 0700) in the temporary folder. Empty, with the reason in
// `error`, when it cannot be written; nothing is left behind then.
std::optional<std::filesystem::path> writePrivateTemporaryFile(const void* data, size_t size, std::string& error);
// Removes such a file and its folder.
void removePrivateTemporaryFile(const std::filesystem::path& path);

}  // namespace platform
