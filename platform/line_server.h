// A local line server: a UNIX socket on which any number of clients connect and receive every
// line broadcast after they came, in order. The game never waits for a client: each client has
// a bounded queue, and lines past it are dropped and counted; when the client catches up it is
// told how many it missed, in a line made by the caller's `droppedLine`.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class LineServer {
 public:
  LineServer();
  ~LineServer();
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  // Listens on `path` (a stale socket there is replaced; any other file is left alone and the
  // open fails), mode 0600, with a thread that serves the clients. False with `error` set.
  bool open(const std::string& path, std::string& error);
  void close();  // disconnects every client and removes the socket
  bool isOpen() const;

  // Any thread: queues `line` (a newline is added) for every connected client.
  void broadcast(const std::string& line);
  // The line that tells a client how many lines it missed.
  void setDroppedLine(std::function<std::string(size_t count)> droppedLine);
  // Bytes a client may have waiting before lines are dropped for it.
  void setClientLimit(size_t bytes);

  size_t clientCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The default place of a game's text stream socket: the user's private runtime folder +
// "nvq-text-<name>.sock"; empty when there is no private folder.
std::string defaultTextSocketPath(const std::string& name);

}  // namespace platform
