/*
 * Builds new file contents under a temporary name and gives them their final name only after they
 * have been written and flushed. ReplacementFile does this in stages: create opens the temporary,
 * write and writeAt fill it through fd_, and commit or discard ends its life and clears fd_ and
 * tempPath_. A refused disk write sets failed_, which blocks further writes and makes commit give
 * up. copyFileNoOverwrite runs similar steps in one call on local descriptors, but takes the
 * target name only when it is free.
 */
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

// pwrite may take fewer bytes than asked, so the loop moves on by what was taken: if 6 of 10 go
// out at offset 0, the next call sends 4 at offset 6. Explicit offsets let write and writeAt share
// one descriptor without seeking.
bool writeAllAt(int fd, const uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

void syncFolder(const fs::path& file) {
  fs::path folder = file.parent_path();
  // A bare file name has an empty parent path, which open would refuse.
  if (folder.empty()) folder = ".";
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

int createFresh(const fs::path& path, mode_t mode) {
  ::unlink(path.c_str());
  // O_EXCL makes the open fail if the name is taken again after the unlink.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::create(const fs::path& tempPath) {
  discard();
  tempPath_ = tempPath;
  failed_ = false;
  size_ = 0;
  // Times set before create are dropped here, so setTimes has to follow create.
  times_.reset();
  fd_ = createFresh(tempPath, 0644);
  return fd_ >= 0;
}

bool ReplacementFile::write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  if (!writeAllAt(fd_, static_cast<const uint8_t*>(data), size, static_cast<off_t>(size_))) {
    failed_ = true;
    return false;
  }
  size_ += size;
  return true;
}

bool ReplacementFile::writeAt(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0 || failed_ || offset + size > size_) return false;
  if (!writeAllAt(fd_, static_cast<const uint8_t*>(data), size, static_cast<off_t>(offset))) {
    failed_ = true;
    return false;
  }
  return true;
}

bool ReplacementFile::commit(const fs::path& target) {
  if (fd_ < 0 || failed_) {
    discard();
    return false;
  }
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);
  bool ok = true;
  if (times_) {
    timespec both{static_cast<time_t>(*times_ / 1000000000), static_cast<long>(*times_ % 1000000000)};
    // Division truncates toward zero, but futimens wants 0 to 999999999 nanoseconds: -1 splits
    // into 0 s and -1 ns and becomes -1 s and 999999999 ns.
    if (both.tv_nsec < 0) {
      both.tv_nsec += 1000000000;
      both.tv_sec -= 1;
    }
    timespec times[2] = {both, both};
    ok = ::futimens(fd_, times) == 0;
  }
  // The calls stand left of && so that flush and close run even after an earlier failure;
  // otherwise the descriptor would stay open.
  ok = ::fsync(fd_) == 0 && ok;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  ok = ok && ::rename(tempPath_.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
  tempPath_.clear();
  syncFolder(target);
  return true;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

std::optional<int64_t> lastWriteNanoseconds(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

namespace {

// Puts the finished copy under the target's name only while that name is free. A link fails when
// the name is taken, unlike a rename, so a file that appeared meanwhile stays. File systems
// without hard links (FAT, exFAT: a game on a memory stick) take a rename that refuses to replace;
// the last resort, where even that is missing, checks the name just before the rename.
CopyResult placeWithoutReplacing(const fs::path& tempPath, const fs::path& target) {
  if (::link(tempPath.c_str(), target.c_str()) == 0) return CopyResult::copied;
  if (errno == EEXIST) return CopyResult::targetExists;
  // These codes are taken to mean that a link is not possible here, so a rename is tried; other
  // errors end the attempt.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return CopyResult::cannotWrite;
  if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return CopyResult::copied;
  if (errno == EEXIST) return CopyResult::targetExists;
  if (errno != EINVAL && errno != ENOSYS) return CopyResult::cannotWrite;
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) return CopyResult::targetExists;
  return ::rename(tempPath.c_str(), target.c_str()) == 0 ? CopyResult::copied : CopyResult::cannotWrite;
}

}  // namespace

CopyResult copyFileNoOverwrite(const fs::path& source, const fs::path& target, const fs::path& tempPath) {
  struct stat info {};
  // Early check that spares a useless copy; placeWithoutReplacing decides once the copy is
  // finished.
  if (::lstat(target.c_str(), &info) == 0) return CopyResult::targetExists;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CopyResult::cannotRead;
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    return CopyResult::cannotRead;
  }
  int out = createFresh(tempPath, 0644);
  if (out < 0) {
    ::close(in);
    return CopyResult::cannotWrite;
  }
  std::vector<uint8_t> buffer(1 << 16);
  off_t written = 0;
  CopyResult result = CopyResult::copied;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = CopyResult::cannotRead;
      break;
    }
    if (n == 0) break;
    if (!writeAllAt(out, buffer.data(), static_cast<size_t>(n), written)) {
      result = CopyResult::cannotWrite;
      break;
    }
    written += n;
  }
  ::close(in);
  if (result == CopyResult::copied && ::fsync(out) != 0) result = CopyResult::cannotWrite;
  if (::close(out) != 0 && result == CopyResult::copied) result = CopyResult::cannotWrite;
  // After a link the temporary name is a second name for the same file, so the unlink below leaves
  // the target in place; after a rename it finds nothing.
  if (result == CopyResult::copied) result = placeWithoutReplacing(tempPath, target);
  ::unlink(tempPath.c_str());
  if (result == CopyResult::copied) syncFolder(target);
  return result;
}

}  // namespace platform
