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

}  // namespace platform
