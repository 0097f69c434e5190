// Shared libraries: loading one and finding its exports, telling whether bytes are a shared
// library this process can load, and the private temporary file a library read from game data
// is loaded through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// System libraries loaded together on first use rather than with the program (whose start they
// would slow), each by its file name on the loader's search path, and kept open.
class LibrarySet {
 public:
  // Loads them in order (dependencies first). False with the loader's reason when one is missing.
  bool open(std::initializer_list<const char*> names, std::string& error);
  // The address of the export `name` in any of them, or null.
  void* find(const char* name) const;
  // Sets the function pointer `slot` to the export `name`; the first name missing goes to `missing`.
  template <typename Function>
  void resolve(const char* name, Function& slot, std::string& missing) const {
    slot = reinterpret_cast<Function>(find(name));
    if (!slot && missing.empty()) missing = name;
  }

 private:
  std::vector<std::unique_ptr<SharedLibrary>> libraries_;
};

// A table of functions (`Api`, one pointer each) from libraries loaded on first use, kept for the
// process. `fill` (LibrarySet, Api&, missing) resolves every entry with LibrarySet::resolve.
template <typename Api>
struct LoadedFunctions {
  LibrarySet libraries;
  Api api;
  bool ready = false;
  std::string why;  // when not ready

  template <typename Fill>
  static LoadedFunctions* load(std::initializer_list<const char*> names, const char* what, Fill fill) {
    auto* loaded = new LoadedFunctions;
    if (!loaded->libraries.open(names, loaded->why)) return loaded;
    std::string missing;
    fill(loaded->libraries, loaded->api, missing);
    loaded->ready = missing.empty();
    if (!loaded->ready) loaded->why = std::string(what) + " has no " + missing;
    return loaded;
  }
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
