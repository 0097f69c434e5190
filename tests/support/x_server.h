// An X server for a test: the one of $DISPLAY, or else an Xvfb of the test's own on a display
// number it picks, set as $DISPLAY while the object lives.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

class XServer {
 public:
  XServer() {
    if (std::getenv("DISPLAY")) {
      ready_ = true;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    const char* args[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(args), environ) != 0) pid_ = 0;
    close(fds[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    char c = 0;
    while (pid_ && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    ready_ = true;
  }
  ~XServer() {
    if (!pid_) return;
    unsetenv("DISPLAY");
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = 0;
  bool ready_ = false;
};

