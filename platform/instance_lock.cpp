#include "platform/instance_lock.h"
#include "platform/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform {
namespace {

constexpr char raiseRequest[] = "raise\n";
constexpr char raiseAnswer[] = "ok\n";
// How long a second start waits for the first to answer, and the first for a request's bytes.
constexpr int answerWaitMs = 3000;

// The lock name as a file name: letters, digits, "-" and "." stay (a leading "." does not), every
// other byte becomes "_" and two hex digits, so different names never share a file. Long names
// are cut and given a hash, keeping the socket path within its limit.
std::string safeLockName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<uint8_t>(name[i]);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                (c == '.' && i > 0);
    if (keep) {
      out += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789ABCDEF";
      out += '_';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  if (out.empty()) out = "_";
  if (out.size() > 48) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the whole name
    for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    char tail[20];
    std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
    out = out.substr(0, 32) + tail;
  }
  return out;
}


// Reads until `expected` has arrived or `ms` pass; true when the bytes match.
bool expectBytes(int fd, const char* expected, int ms) {
  size_t want = std::strlen(expected), have = 0;
  char buffer[16];
  while (have < want) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = ::read(fd, buffer, want - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (std::memcmp(buffer, expected + have, static_cast<size_t>(n)) != 0) return false;
    have += static_cast<size_t>(n);
  }
  return true;
}

void writeBytes(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::send(fd, text, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

struct InstanceLock::Impl {
  std::string lockPath, socketPath;
  int lockFd = -1;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  bool acquired = false;
  std::thread listener;
  std::function<void()> onRaise;

  void serve() {
    for (;;) {
      pollfd p[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
      int r = ::poll(p, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (p[1].revents & (POLLIN | POLLHUP))) return;
      if (!(p[0].revents & POLLIN)) continue;
      int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // Only this user's own processes may ask (the folder is private too).
      ucred peer{};
      socklen_t peerSize = sizeof peer;
      bool sameUser = ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == ::getuid();
      if (sameUser && expectBytes(client, raiseRequest, answerWaitMs)) {
        if (onRaise) onRaise();
        writeBytes(client, raiseAnswer);
      }
      ::close(client);
    }
  }

  void stopListening() {
    if (listener.joinable()) {
      char b = 1;
      ssize_t ignored = ::write(stopPipe[1], &b, 1);
      (void)ignored;
      listener.join();
    }
    for (int& fd : stopPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    if (listenFd >= 0) {
      ::close(listenFd);
      ::unlink(socketPath.c_str());
      listenFd = -1;
    }
  }
};

InstanceLock::InstanceLock(const std::string& name, const std::string& runtimeDir) : impl_(std::make_unique<Impl>()) {
  std::string folder = privateRuntimeFolder(runtimeDir);
  if (folder.empty()) {
    // Without a private folder there is no safe lock: run as the only instance.
    impl_->acquired = true;
    return;
  }
  std::string base = folder + "/nvq-" + safeLockName(name);
  impl_->lockPath = base + ".lock";
  impl_->socketPath = base + ".sock";
  impl_->lockFd = ::open(impl_->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (impl_->lockFd < 0) {
    impl_->acquired = true;  // the lock cannot be made here: do not keep the game from starting
    return;
  }
  if (::flock(impl_->lockFd, LOCK_EX | LOCK_NB) == 0) {
    impl_->acquired = true;
  } else {
    impl_->acquired = errno != EWOULDBLOCK;
  }
}

InstanceLock::~InstanceLock() {
  impl_->stopListening();
  if (impl_->lockFd >= 0) ::close(impl_->lockFd);  // the lock file stays: removing it would race
}

bool InstanceLock::acquired() const { return impl_->acquired; }

bool InstanceLock::askFirstToRaise() {
  sockaddr_un address{};
  if (impl_->socketPath.empty() || !fillUnixAddress(impl_->socketPath, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    writeBytes(fd, raiseRequest);
    answered = expectBytes(fd, raiseAnswer, answerWaitMs);
  }
  ::close(fd);
  return answered;
}

void InstanceLock::listen(std::function<void()> onRaise) {
  Impl& im = *impl_;
  if (!im.acquired || im.socketPath.empty() || im.listener.joinable()) return;
  sockaddr_un address{};
  if (!fillUnixAddress(im.socketPath, address)) return;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // We hold the lock, so a socket left at this path belongs to an instance that has ended.
  ::unlink(im.socketPath.c_str());
  // Connecting needs write permission on the socket: only this user gets it.
  bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!bound || ::chmod(im.socketPath.c_str(), 0600) != 0 || ::listen(fd, 4) != 0 ||
      ::pipe2(im.stopPipe, O_CLOEXEC) != 0) {
    ::close(fd);
    if (bound) ::unlink(im.socketPath.c_str());
    return;
  }
  im.listenFd = fd;
  im.onRaise = std::move(onRaise);
  im.listener = std::thread([&im] { im.serve(); });
}

std::string gameLockName(const std::filesystem::path& gameDir) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(gameDir, ec);
  return "Quillon2:" + (ec ? gameDir : real).string();
}

}  // namespace platform
