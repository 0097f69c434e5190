// The local line server: clients get every line in order, a client that does not read loses
// lines past its limit and is told how many, and the socket file is private and cleaned up.
#include "platform/line_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/game_fixture.h"

namespace {

// A client connected to `path`; reads whole lines.
class Client {
 public:
  explicit Client(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  // The next line, or "<none>" when none comes within 5 s.
  std::string line() {
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string out = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return out;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return "<none>";
      char chunk[65536];
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return "<none>";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

// Waits until the server has accepted `count` clients (the accept runs on its own thread).
void waitForClients(platform::LineServer& server, size_t count) {
  for (int i = 0; i < 5000 && server.clientCount() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.clientCount(), count);
}

TEST(LineServer, EveryClientGetsEveryLineInOrderOnAPrivateSocket) {
  GameFixture folder;
  const std::string path = folder.path("text.sock").string();
  platform::LineServer server;
  std::string error;
  ASSERT_TRUE(server.open(path, error)) << error;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  Client first(path), second(path);
  ASSERT_TRUE(first.connected());
  ASSERT_TRUE(second.connected());
  waitForClients(server, 2);
  for (int i = 0; i < 100; ++i) server.broadcast("line " + std::to_string(i));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(first.line(), "line " + std::to_string(i));
    EXPECT_EQ(second.line(), "line " + std::to_string(i));
  }
  server.close();
  EXPECT_FALSE(std::filesystem::exists(path)) << "the socket is removed at the end";
}

TEST(LineServer, AClientThatDoesNotReadLosesLinesAndIsToldHowMany) {
  GameFixture folder;
  const std::string path = folder.path("text.sock").string();
  platform::LineServer server;
  server.setClientLimit(64 * 1024);
  std::string error;
  ASSERT_TRUE(server.open(path, error)) << error;
  Client slow(path);
  waitForClients(server, 1);
  // Far more than the limit and the system's socket buffers together: broadcasting never waits.
  const int total = 20000;
  const std::string payload(1000, 'x');
  for (int i = 0; i < total; ++i) server.broadcast(std::to_string(i) + " " + payload);

  // Every line either arrives, in order, or is counted in a dropped notice (there may be several
  // when the server caught up with the client between broadcasts).
  int received = 0, dropped = 0, last = -1;
  while (received + dropped < total) {
    std::string line = slow.line();
    ASSERT_NE(line, "<none>") << received << " received and " << dropped << " dropped of " << total;
    if (line.rfind("{\"kind\":\"dropped\",\"count\":", 0) == 0) {
      dropped += std::stoi(line.substr(line.rfind(':') + 1));
      continue;
    }
    int number = std::stoi(line);
    EXPECT_GT(number, last) << "lines keep their order";
    EXPECT_EQ(line, std::to_string(number) + " " + payload);
    last = number;
    ++received;
  }
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(received + dropped, total);
  server.broadcast("after");
  EXPECT_EQ(slow.line(), "after") << "a client that caught up gets lines again";
}

TEST(LineServer, AStaleSocketIsReplacedAndOtherFilesAreLeftAlone) {
  GameFixture folder;
  const std::string path = folder.path("text.sock").string();
  {
    platform::LineServer first;
    std::string error;
    ASSERT_TRUE(first.open(path, error)) << error;
    platform::LineServer second;
    EXPECT_FALSE(second.open(path, error)) << "a live server keeps its socket";
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
  }
  // A socket file left by a server that died.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  platform::LineServer again;
  std::string error;
  EXPECT_TRUE(again.open(path, error)) << error;
  again.close();

  const std::string plain = folder.path("notes.txt").string();
  std::ofstream(plain) << "keep me";
  EXPECT_FALSE(again.open(plain, error));
  EXPECT_TRUE(std::filesystem::is_regular_file(plain));
}

}  // namespace
