// Runs the program nvq (or another program of the build) on a game and collects what it wrote.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;
  std::string out, err;            // standard output and error
  std::vector<std::string> log;    // lines of the --log file (UTF-8) as LEVEL<TAB>TEXT
  std::vector<std::string> places; // for each line of `log`, its place field ("" when it has none)
  std::string vars;                // the --vars file
};

// The path of a program built in this build tree ("nvq", "nvq-pack").
std::filesystem::path builtProgram(const std::string& name);

// Runs `program` with `args` (no shell) and waits for it; `environment` entries ("NAME=VALUE")
// are added to the environment.
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {});

// Runs nvq --headless on `gameDir` with a log and a vars file, plus `extraArgs`. The user settings
// live in the game folder's "settings" folder, so that no run sees another's or the user's.
ProgramRun runGame(const std::filesystem::path& gameDir, const std::vector<std::string>& extraArgs = {});

// Log lines that start with `level` + TAB, without that prefix.
std::vector<std::string> logLines(const ProgramRun& run, const std::string& level);
// The place fields (FILE:LINE:COL) of the log lines that start with `level` + TAB.
std::vector<std::string> logPlaces(const ProgramRun& run, const std::string& level);
// The value of a variable in a --vars dump ("num\t5" -> "5"), or "<missing>".
std::string varValue(const ProgramRun& run, const std::string& name);
