/*
 * Starts programs with posix_spawn and collects their exit statuses. runProcess feeds and drains
 * the program through pipes until it ends, startProcess leaves the waiting to a detached thread,
 * and ChildProcess keeps the process number until wait() is called. runProcess and ChildProcess
 * share spawnProgram, which takes a path and a changed environment; startProcess searches the path
 * and passes the environment on unchanged.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// This process's environment with the given entries replacing those of the same names.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> out;
  // An entry without "=" is its own name, because substr then takes the whole string.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const std::string& o : overrides) replaced = replaced || nameOf(o) == nameOf(entry);
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), overrides.begin(), overrides.end());
  return out;
}

// Starts argv[0] (a path) with `actions` and this process's environment changed by `overrides`;
// posix_spawn's result.
int spawnProgram(const std::vector<std::string>& argv, const posix_spawn_file_actions_t& actions,
                 const std::vector<std::string>& overrides, pid_t& pid) {
  std::vector<char*> args;
  // These pointers borrow the strings of argv and env, which must live until posix_spawn returns.
  // The callers make sure that argv is not empty.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = mergedEnvironment(overrides);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  return posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& environment) {
  ProcessResult result;
  if (argv.empty()) return result;
  int outPipe[2], errPipe[2], inPipe[2];
  // Close-on-exec keeps the pipe ends out of the program, except for the copies that dup2 makes as
  // 0, 1 and 2. If it inherited the write end of its own input, it would never see that input end.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t pid = 0;
  int spawned = spawnProgram(argv, actions, environment, pid);
  posix_spawn_file_actions_destroy(&actions);
  // The program's ends are closed here whether or not it started. While this process held a write
  // end of the output pipes, reading them would never reach the end.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  result.started = true;
  size_t written = 0;
  // Without input the pipe is closed at once, so a program that reads its standard input finds the
  // end immediately.
  if (input.empty()) {
    close(inPipe[1]);
    inPipe[1] = -1;
  }
  pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
  // Counts the output pipes still open. The input pipe is left out, so the loop ends once both
  // outputs have ended, even if input remains unwritten.
  int open = 2;
  while (open > 0) {
    int count = inPipe[1] >= 0 ? 3 : 2;
    if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive with data still in the pipe, so it leads to a read as well; only a
      // read that returns no bytes closes the pipe.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the slot can stay in the array.
        fds[i].fd = -1;
        --open;
      }
    }
    if (inPipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = (fds[2].revents & POLLOUT) ? write(inPipe[1], input.data() + written, input.size() - written) : -1;
      if (n > 0) written += static_cast<size_t>(n);
      // Closing after the last byte tells the program that its input is complete; a failed write
      // ends the feeding too.
      if (n <= 0 || written >= input.size()) {
        close(inPipe[1]);
        inPipe[1] = -1;
        fds[2].fd = -1;
      }
    }
  }
  // Closed before waiting, since a program that has closed its outputs may still be reading its
  // input.
  if (inPipe[1] >= 0) close(inPipe[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit with status 3 gives 3; an end by SIGKILL (signal 9) gives 128 + 9 = 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return result;
}

}  // namespace platform

namespace platform {

bool startProcess(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  if (argv.empty() || argv[0].empty()) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder change happens in the new process before the program is executed, so a relative
  // path in argv[0] is resolved from `folder`.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  // Nobody waits for the program, but its exit status must be collected.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace platform

namespace platform {

// Blocks for as long as the program runs; call kill() first to end it early.
ChildProcess::~ChildProcess() { wait(); }

bool ChildProcess::start(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                         const std::vector<std::string>& environment, bool discardOutput) {
  // An earlier program is waited for first, as its process number is about to be replaced. The
  // exit code is then reset, so that wait() gives -1 after a failed start.
  wait();
  exitCode_ = -1;
  if (argv.empty() || argv[0].find('/') == std::string::npos) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (discardOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  int spawned = spawnProgram(argv, actions, environment, pid);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  pid_ = pid;
  return true;
}

int ChildProcess::wait() {
  // Once the program has been collected, further calls return the stored exit code.
  if (pid_ <= 0) return exitCode_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // The system may reuse the number after collection, so it is forgotten here and kill() then does
  // nothing.
  pid_ = -1;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return exitCode_;
}

void ChildProcess::kill() {
  // pid_ stays set until wait(), so started() remains true after this.
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

}  // namespace platform
