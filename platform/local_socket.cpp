#include "platform/local_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

// A folder only this user can use: $XDG_RUNTIME_DIR, or /tmp/nvq-<uid> made private. Empty when
// neither is safe (someone else owns it, or it is not a real folder).
std::string privateRuntimeFolder(const std::string& overrideDir) {
  if (!overrideDir.empty()) return overrideDir;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (xdg && xdg[0] == '/' && ::stat(xdg, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
    return xdg;
  std::string dir = "/tmp/nvq-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return "";
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return "";
  return dir;
}

bool fillUnixAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace platform
