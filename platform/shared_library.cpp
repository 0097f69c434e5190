/*
 * Loads shared libraries through the dynamic loader, looks up their exports, and prepares library
 * bytes held in memory for loading. SharedLibrary owns one loader handle; LibrarySet keeps several
 * open and searches them in turn. For bytes, isNativeSharedLibrary tests the ELF header, and
 * writePrivateTemporaryFile gives them a path that open can take. Addresses from symbol or find
 * are to be used only while their library stays open.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <vector>

namespace platform {

SharedLibrary::~SharedLibrary() { close(); }

bool SharedLibrary::open(const std::filesystem::path& path, std::string& error) {
  close();
  // RTLD_LOCAL: a library's own symbols never stand in for the program's, nor the other way.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears its message when read, so it is fetched once and kept.
    const char* why = dlerror();
    error = why ? why : "cannot be loaded";
    return false;
  }
  return true;
}

void SharedLibrary::close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* SharedLibrary::symbol(const char* name) const {
  return handle_ != nullptr && name != nullptr ? dlsym(handle_, name) : nullptr;
}

bool LibrarySet::open(std::initializer_list<const char*> names, std::string& error) {
  libraries_.clear();
  for (const char* name : names) {
    // SharedLibrary can be neither copied nor moved, so the vector holds pointers.
    auto library = std::make_unique<SharedLibrary>();
    if (!library->open(name, error)) {
      libraries_.clear();
      return false;
    }
    libraries_.push_back(std::move(library));
  }
  return true;
}

// When two libraries export the same name, the one opened first wins.
void* LibrarySet::find(const char* name) const {
  for (const auto& library : libraries_)
    if (void* address = library->symbol(name)) return address;
  return nullptr;
}

namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kMachine = EM_RISCV;
#else
#error "the machine code of this processor's shared libraries is not known"
#endif

constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

}  // namespace

bool isNativeSharedLibrary(const uint8_t* data, size_t size) {
  using Header = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
  if (data == nullptr || size < sizeof(Header)) return false;
  Header header;
  // The bytes may not be aligned for Header, so they are copied rather than read through a cast
  // pointer.
  std::memcpy(&header, data, sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
  // Tested before e_type and e_machine, whose values read correctly only when word size and byte
  // order match this process.
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kByteOrder) return false;
  if (header.e_ident[EI_VERSION] != EV_CURRENT) return false;
  return header.e_type == ET_DYN && header.e_machine == kMachine;
}

std::optional<std::filesystem::path> writePrivateTemporaryFile(const void* data, size_t size, std::string& error) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp makes the folder with mode 0700, mkstemp the file with mode 0600 and O_EXCL, so no
  // other user can see, replace or change the file between writing and loading it.
  std::string folderTemplate = (base / "nvq-XXXXXX").string();
  std::vector<char> folder(folderTemplate.begin(), folderTemplate.end());
  // mkdtemp and mkstemp overwrite the XXXXXX in place, so each gets a writable, null-terminated
  // buffer.
  folder.push_back('\0');
  if (mkdtemp(folder.data()) == nullptr) {
    error = std::string("cannot make a private temporary folder: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::string fileTemplate = std::string(folder.data()) + "/moduleXXXXXX";
  std::vector<char> file(fileTemplate.begin(), fileTemplate.end());
  file.push_back('\0');
  int fd = mkstemp(file.data());
  if (fd < 0) {
    error = std::string("cannot make a private temporary file: ") + std::strerror(errno);
    rmdir(folder.data());
    return std::nullopt;
  }
  bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  while (written && left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // A failed close counts as a failed write, since some errors are reported only then.
  if (::close(fd) != 0) written = false;
  if (!written) {
    error = std::string("cannot write the private temporary file: ") + std::strerror(errno);
    unlink(file.data());
    rmdir(folder.data());
    return std::nullopt;
  }
  // The caller now owns file and folder and ends them with removePrivateTemporaryFile.
  return std::filesystem::path(file.data());
}

// Meant for paths from writePrivateTemporaryFile, because the parent folder goes too; rmdir
// removes it only when it is empty.
void removePrivateTemporaryFile(const std::filesystem::path& path) {
  unlink(path.c_str());
  rmdir(path.parent_path().c_str());
}

}  // namespace platform
