#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <utility>

#include "platform/sjis.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Next code point of UTF-8 text. A byte that does not start a valid sequence stands for itself,
// moved above the Unicode range, so names that are not UTF-8 still compare byte for byte.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  auto byteAt = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = byteAt(i);
  size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 1) {
    ++i;
    return c;
  }
  if (length == 0 || i + length > s.size()) {
    ++i;
    return 0x110000u + c;
  }
  char32_t code = c & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    uint8_t t = byteAt(i + k);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return 0x110000u + c;
    }
    code = (code << 6) | (t & 0x3F);
  }
  i += length;
  return code;
}

// Upper-case folding for the letters that Shift-JIS names can hold: ASCII, full-width Latin,
// Greek and Cyrillic (Windows compares file names case-insensitively across all of them).
char32_t foldCase(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;                  // full-width a-z
  if (c == 0x03C2) return 0x03A3;                                   // final sigma
  if (c >= 0x03B1 && c <= 0x03C9) return c - 0x20;                  // Greek
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;                  // Cyrillic
  if (c == 0x0451) return 0x0401;                                   // Cyrillic io
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return c - 0x20;  // Latin-1
  return c;
}

// Splits a CP932 name at "\" and "/". The second byte of a two-byte character may be 0x5C and
// is not a separator. Refuses what could leave the base folder or names nothing: absolute
// names, drive letters (any ":"), "..", empty components and NUL bytes. "." components drop out.
bool splitGameName(std::string_view name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  std::string part;
  auto finishPart = [&]() {
    if (part.empty() || part == "..") return false;
    if (part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<uint8_t>(name[i]);
    if (isLeadByte(c) && i + 1 < name.size() && isTrailByte(static_cast<uint8_t>(name[i + 1]))) {
      part += name.substr(i, 2);
      ++i;
    } else if (c == '\\' || c == '/') {
      if (!finishPart()) return false;
    } else if (c == ':' || c == 0) {
      return false;
    } else {
      part += static_cast<char>(c);
    }
  }
  return finishPart() && !parts.empty();
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::atomic<bool> beneathFromKernel{true};  // false once the kernel lacks it, or for tests

// What the descriptor `fd` really names, links resolved.
std::optional<std::string> realPathOf(int fd) {
  std::error_code ec;
  fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (ec) return std::nullopt;
  return real.string();
}

bool isBeneath(const std::string& real, const std::string& realBase) {
  if (real == realBase) return true;
  std::string prefix = realBase.back() == '/' ? realBase : realBase + "/";
  return real.compare(0, prefix.size(), prefix) == 0;
}

// Flags every game-file open uses: never waits for a writer (FIFOs) and never takes a terminal.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens `component` of the folder `folderFd`, where `relative` is the whole name from the base
// folder `baseFd`. Links may be followed only while they stay below the base folder.
Descriptor openBeneath(int baseFd, const std::string& realBase, int folderFd, const std::string& relative,
                       const std::string& component, int flags) {
  if (beneathFromKernel.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | kOpenFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, baseFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return Descriptor(static_cast<int>(fd));
    beneathFromKernel = false;  // an older kernel, or one that filters the call
  }
  // Without it: one component at a time, never following a link blindly.
  Descriptor fd(::openat(folderFd, component.c_str(), flags | kOpenFlags | O_NOFOLLOW));
  if (fd.get() < 0) {
    struct stat link {};
    if (::fstatat(folderFd, component.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode))
      return Descriptor();
    auto folder = realPathOf(folderFd);
    if (!folder) return Descriptor();
    std::error_code ec;
    fs::path target = fs::canonical(fs::path(*folder) / component, ec);
    if (ec || !isBeneath(target.string(), realBase)) return Descriptor();
    fd.reset(::open(target.c_str(), flags | kOpenFlags | O_NOFOLLOW));
  }
  // The folders may have changed meanwhile: what was opened must still lie below the base.
  auto real = fd.get() >= 0 ? realPathOf(fd.get()) : std::nullopt;
  if (!real || !isBeneath(*real, realBase)) return Descriptor();
  return fd;
}

// The entry of the open folder `folderFd` whose name equals `nameUtf8` ignoring case, the exact
// name first; several that differ only in case give the smallest, so the choice is stable.
std::optional<std::string> findEntryNoCaseIn(int folderFd, const std::string& nameUtf8) {
  struct stat info {};
  if (::fstatat(folderFd, nameUtf8.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return nameUtf8;
  int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return std::nullopt;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !sameNameNoCase(name, nameUtf8)) continue;
    if (!best || name < *best) best = std::string(name);
  }
  ::closedir(dir);
  return best;
}

// The outcome of walking a game name: the path found and, unless the last component was
// allowed to be missing and was, the open descriptor of what it names.
struct GameWalk {
  fs::path path;
  Descriptor last;
};

std::optional<GameWalk> walkGamePath(const fs::path& base, std::string_view relativeSjis, bool lastMayBeMissing) {
  std::vector<std::string> parts;
  if (!splitGameName(relativeSjis, parts)) return std::nullopt;
  Descriptor baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (baseFd.get() < 0) return std::nullopt;
  auto realBase = realPathOf(baseFd.get());
  if (!realBase) return std::nullopt;
  Descriptor current(::dup(baseFd.get()));
  std::string relative;
  GameWalk walk{base, Descriptor()};
  for (size_t k = 0; k < parts.size(); ++k) {
    bool last = k + 1 == parts.size();
    std::string utf8 = sjisToUtf8(parts[k]);
    auto found = findEntryNoCaseIn(current.get(), utf8);
    if (!found) {
      if (last && lastMayBeMissing) {
        walk.path /= utf8;
        return walk;
      }
      return std::nullopt;
    }
    relative += relative.empty() ? *found : "/" + *found;
    walk.path /= *found;
    Descriptor next = openBeneath(baseFd.get(), *realBase, current.get(), relative, *found,
                                  last ? O_RDONLY : O_RDONLY | O_DIRECTORY);
    if (next.get() < 0) return std::nullopt;
    current = std::move(next);
  }
  walk.last = std::move(current);
  return walk;
}

// Reads what `fd` holds from its start to its end, when it is a regular file.
bool readRegularFile(int fd, std::vector<uint8_t>& out, size_t extra) {
  out.clear();
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The size is a hint: the file may change while it is read, so read until the end.
  size_t used = 0;
  out.resize(static_cast<size_t>(info.st_size) + 1);
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return false;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  out.resize(used);
  out.resize(used + extra, 0);
  return true;
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool sameNameNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (foldCase(nextCodePoint(a, i)) != foldCase(nextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

std::optional<fs::path> findEntryNoCase(const fs::path& folder, std::string_view nameUtf8) {
  if (nameUtf8.empty() || nameUtf8 == "." || nameUtf8 == ".." || nameUtf8.find('/') != std::string_view::npos)
    return std::nullopt;
  std::error_code ec;
  fs::path exact = folder / fs::path(std::string(nameUtf8));
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  // Several entries may differ only in case; take the smallest name so the choice is stable.
  std::optional<fs::path> best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (!sameNameNoCase(entry, nameUtf8)) continue;
    if (!best || entry < best->filename().string()) best = it->path();
  }
  return best;
}

std::vector<std::string> filesInFolder(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool isSafeGameName(std::string_view relativeSjis) {
  std::vector<std::string> parts;
  return splitGameName(relativeSjis, parts);
}

std::optional<fs::path> resolveGamePath(const fs::path& base, std::string_view relativeSjis) {
  auto walk = walkGamePath(base, relativeSjis, false);
  if (!walk) return std::nullopt;
  return walk->path;
}

std::optional<fs::path> resolveGameFile(const fs::path& base, std::string_view relativeSjis) {
  auto walk = walkGamePath(base, relativeSjis, false);
  struct stat info {};
  if (!walk || ::fstat(walk->last.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return walk->path;
}

std::optional<fs::path> resolveGamePathForWrite(const fs::path& base, std::string_view relativeSjis) {
  auto walk = walkGamePath(base, relativeSjis, true);
  if (!walk) return std::nullopt;
  return walk->path;
}

bool readGameFile(const fs::path& base, std::string_view relativeSjis, std::vector<uint8_t>& out, size_t extra) {
  out.clear();
  auto walk = walkGamePath(base, relativeSjis, false);
  return walk && readRegularFile(walk->last.get(), out, extra);
}

void useKernelBeneathResolution(bool use) { beneathFromKernel = use; }

bool readWholeFile(const fs::path& path, std::vector<uint8_t>& out, size_t extra) {
  out.clear();
  Descriptor fd(::open(path.c_str(), O_RDONLY | kOpenFlags));
  return fd.get() >= 0 && readRegularFile(fd.get(), out, extra);
}

std::unique_ptr<std::istream> openInputStream(const fs::path& path, uint64_t& size) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;
  size = fs::file_size(path, ec);
  if (ec) return nullptr;
  auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!in->is_open()) return nullptr;
  return in;
}

std::optional<int64_t> lastWriteSeconds(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<int64_t>(info.st_mtime);
}

bool writeFileSafely(const fs::path& target, const void* data, size_t size, std::string_view tempName) {
  if (target.filename().empty()) return false;
  std::string temp(tempName);
  // The temporary must be a plain name in the target's folder, never the target itself.
  if (temp.empty() || temp == "." || temp == ".." || temp.find('/') != std::string::npos ||
      temp.find('\0') != std::string::npos || temp == target.filename().string())
    temp = target.filename().string() + ".tmp";
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  fs::path tempPath = folder / temp;

  // A stale temporary (or anything planted under its name) is removed, never written through.
  ::unlink(tempPath.c_str());
  int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  bool ok = writeAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath.c_str());
    return false;
  }
  // The rename itself is made durable by flushing the folder.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool appendToFile(const fs::path& path, std::string_view data) {
  // A link planted under the name (in a game's folder) must not carry the text to another file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | kOpenFlags, 0666);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  bool ok = writeAll(fd, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return ::close(fd) == 0 && ok;
}

bool OutputFile::open(const fs::path& path) {
  close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool OutputFile::write(std::string_view data) {
  if (fd_ < 0) return false;
  if (writeAll(fd_, reinterpret_cast<const uint8_t*>(data.data()), data.size())) return true;
  close();
  return false;
}

bool OutputFile::close() {
  if (fd_ < 0) return true;
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

fs::path executableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

fs::path executablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

}  // namespace platform
