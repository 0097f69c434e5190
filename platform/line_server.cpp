/*
 * Streams text lines to local clients from one background thread. broadcast() only appends to each
 * client's queue under the lock and wakes the thread through a pipe; serve() accepts clients,
 * sends what their sockets take and removes those that left. `listenFd` tells whether the server
 * is open, and close() must stop and join the thread before anything it uses is released.
 */
#include "platform/line_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/local_socket.h"

namespace platform {
namespace {

struct Client {
  int fd = -1;
  std::string pending;  // bytes not yet sent
  size_t dropped = 0;   // lines dropped since the client last caught up
};

// Connecting works only while some process listens; a socket file left behind refuses it, which is
// how open() tells the two apart.
bool liveServerAt(const std::string& path) {
  sockaddr_un address{};
  if (!fillUnixAddress(path, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool live = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return live;
}

}  // namespace

struct LineServer::Impl {
  int listenFd = -1;
  int wakeRead = -1, wakeWrite = -1;
  std::string path;
  std::thread thread;
  mutable std::mutex lock;
  std::list<Client> clients;
  bool stopping = false;
  size_t limit = 256 * 1024;
  std::function<std::string(size_t)> droppedLine = [](size_t count) {
    return "{\"kind\":\"dropped\",\"count\":" + std::to_string(count) + "}";
  };

  void wake() const {
    char byte = 1;
    if (wakeWrite >= 0 && ::write(wakeWrite, &byte, 1) < 0) return;  // a full pipe wakes the thread already
  }

  void serve() {
    for (;;) {
      // Slot 0 is the listener, slot 1 the wake pipe, and clients follow from 2. Being a copy, it
      // lets poll() wait without the lock, so broadcast() is not held up.
      std::vector<pollfd> fds{{listenFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
      {
        std::lock_guard guard(lock);
        if (stopping) return;
        // POLLOUT is asked for only with bytes waiting: an idle socket is nearly always writable,
        // so poll() would return at once and the thread would spin.
        for (const Client& c : clients)
          fds.push_back({c.fd, static_cast<short>(c.pending.empty() ? POLLIN : POLLIN | POLLOUT), 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) {
        char buffer[64];
        while (::read(wakeRead, buffer, sizeof buffer) > 0) {
        }
      }
      std::lock_guard guard(lock);
      if (stopping) return;
      if (fds[0].revents & POLLIN) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) clients.push_back(Client{fd, {}, 0});
      }
      for (size_t i = 2; i < fds.size(); ++i) {
        auto it = clients.begin();
        while (it != clients.end() && it->fd != fds[i].fd) ++it;
        if (it == clients.end()) continue;
        bool gone = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (!gone && (fds[i].revents & POLLIN)) {
          char buffer[256];  // clients have nothing to say; what they send is read and dropped
          ssize_t n = ::recv(it->fd, buffer, sizeof buffer, 0);
          gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
        if (!gone && (fds[i].revents & POLLOUT) && !it->pending.empty()) {
          ssize_t n = ::send(it->fd, it->pending.data(), it->pending.size(), MSG_NOSIGNAL);
          if (n > 0) it->pending.erase(0, static_cast<size_t>(n));
          else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) gone = true;
          if (!gone && it->pending.empty() && it->dropped > 0) {
            // The notice goes out on a later pass. droppedLine runs with the lock held, so it must
            // not call broadcast() or clientCount().
            it->pending = droppedLine(it->dropped) + "\n";
            it->dropped = 0;
          }
        }
        if (gone) {
          ::close(it->fd);
          clients.erase(it);
        }
      }
    }
  }
};

LineServer::LineServer() : impl_(std::make_unique<Impl>()) {}
LineServer::~LineServer() { close(); }

bool LineServer::open(const std::string& path, std::string& error) {
  close();
  Impl& im = *impl_;
  sockaddr_un address{};
  if (!fillUnixAddress(path, address)) {
    error = "the socket path is too long: " + path;
    return false;
  }
  struct stat info {};
  // lstat() looks at a link itself, so a symbolic link is refused as not being a socket.
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      error = path + " exists and is not a socket";
      return false;
    }
    if (liveServerAt(path)) {
      error = path + " is in use by another program";
      return false;
    }
    ::unlink(path.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // pipe2() comes last in the chain below, so a failure leaves no pipe to close.
  int pipeFds[2] = {-1, -1};
  // Nobody can connect before listen(), so the socket is made private in between.
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::chmod(path.c_str(), 0600) == 0 && ::listen(fd, 8) == 0 && ::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) == 0;
  if (!ok) {
    // The message is built first, since close() and unlink() may change errno.
    error = "cannot listen on " + path + ": " + std::strerror(errno);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path.c_str());
    }
    return false;
  }
  // The thread reads the descriptors without the lock, so they are set before it starts.
  im.listenFd = fd;
  im.wakeRead = pipeFds[0];
  im.wakeWrite = pipeFds[1];
  im.path = path;
  im.stopping = false;
  im.thread = std::thread([&im] { im.serve(); });
  return true;
}

void LineServer::close() {
  Impl& im = *impl_;
  if (im.listenFd < 0) return;
  {
    std::lock_guard guard(im.lock);
    im.stopping = true;
  }
  im.wake();
  // The lock must be free by now, as serve() takes it to see `stopping`; the descriptors are
  // closed only once the thread no longer uses them.
  im.thread.join();
  for (Client& c : im.clients) ::close(c.fd);
  im.clients.clear();
  ::close(im.listenFd);
  ::close(im.wakeRead);
  ::close(im.wakeWrite);
  ::unlink(im.path.c_str());
  im.listenFd = im.wakeRead = im.wakeWrite = -1;
}

bool LineServer::isOpen() const { return impl_->listenFd >= 0; }

void LineServer::broadcast(const std::string& line) {
  Impl& im = *impl_;
  if (im.listenFd < 0) return;
  {
    std::lock_guard guard(im.lock);
    for (Client& c : im.clients) {
      // At the default limit a queue of 262140 bytes still takes a 3-byte line (4 with its
      // newline, 262144 in all); a 4-byte one is dropped, and so are later lines, however short,
      // until the count is reported.
      if (c.dropped == 0 && c.pending.size() + line.size() + 1 <= im.limit) {
        c.pending += line;
        c.pending += '\n';
      } else {
        ++c.dropped;
      }
    }
  }
  im.wake();
}

void LineServer::setDroppedLine(std::function<std::string(size_t)> droppedLine) {
  std::lock_guard guard(impl_->lock);
  impl_->droppedLine = std::move(droppedLine);
}

void LineServer::setClientLimit(size_t bytes) {
  std::lock_guard guard(impl_->lock);
  impl_->limit = bytes;
}

size_t LineServer::clientCount() const {
  std::lock_guard guard(impl_->lock);
  return impl_->clients.size();
}

// The length is not checked here: a name that makes the path too long shows up as an error from
// open().
std::string defaultTextSocketPath(const std::string& name) {
  std::string folder = privateRuntimeFolder();
  return folder.empty() ? std::string() : folder + "/nvq-text-" + name + ".sock";
}

}  // namespace platform
