// Starting other programs: always with an argument vector, never through a shell, so no text from
// game data can change what runs.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
  bool started = false;
  int exitCode = -1;  // the program's exit status; 128 + signal number when a signal ended it
  std::string out, err;
};

// Runs `argv[0]` with the arguments, waits for it and collects its standard output and error.
// `input` is written to its standard input; `environment` entries ("NAME=VALUE") replace or add
// to this process's environment for the program.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = "",
                         const std::vector<std::string>& environment = {});

// Starts `argv[0]` (looked up on the search path when it has no "/") with the arguments and does
// not wait for it; `folder`, when given, is its working folder. False when it could not start
// (a program that starts and then fails is not seen).
bool startProcess(const std::vector<std::string>& argv, const std::filesystem::path& folder = {});

// A started program that the caller waits for (the patch tool's companion) or stops (tests).
// Its standard streams are this process's own unless discarded.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // waits for a program still running

  // Starts `argv[0]`, which must be a path (the search path is never used), with the
  // arguments; `folder`, when given, is its working folder; `environment` entries ("NAME=VALUE")
  // replace or add to this process's environment; with `discardOutput` its standard output and
  // error go to /dev/null. False when it could not start.
  bool start(const std::vector<std::string>& argv, const std::filesystem::path& folder = {},
             const std::vector<std::string>& environment = {}, bool discardOutput = false);
  // Waits until the program has ended; its exit status, 128 + signal number when a signal ended
  // it, or -1 when nothing was started.
  int wait();
  // Ends the program at once (SIGKILL); wait() collects it.
  void kill();
  bool started() const { return pid_ > 0; }

 private:
  int pid_ = -1;
  int exitCode_ = -1;
};

}  // namespace platform
