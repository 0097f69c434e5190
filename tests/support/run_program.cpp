/*
 * Runs built programs for tests and turns what a game run leaves behind into data that can be
 * queried. runGame starts the engine without a window, then reads its log and variable files into
 * a ProgramRun, which logLines, logPlaces and varValue search.
 */
#include "tests/support/run_program.h"

#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "tests/support/game_fixture.h"

namespace fs = std::filesystem;

fs::path builtProgram(const std::string& name) {
  for (const char* folder : {"engine/shell", "tools", "patcher", "updater", ""}) {
    fs::path candidate = fs::path(NVQ_BINARY_DIR) / folder / name;
    if (fs::exists(candidate)) return candidate;
  }
  // Found nowhere: the path is still returned, so the caller gets a path that does not exist
  // rather than an empty one.
  return fs::path(NVQ_BINARY_DIR) / name;
}

ProgramRun runProgram(const fs::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::ProcessResult r = platform::runProcess(argv, "", environment);
  ProgramRun run;
  // -1 stands for a program that did not start.
  run.exitCode = r.started ? r.exitCode : -1;
  run.out = r.out;
  run.err = r.err;
  return run;
}

ProgramRun runGame(const fs::path& gameDir, const std::vector<std::string>& extraArgs) {
  fs::path log = gameDir / "run.log";
  fs::path vars = gameDir / "run.vars";
  // Files of an earlier run in the same folder must not pass for this run's results.
  fs::remove(log);
  fs::remove(vars);
  std::string limitMs = std::to_string(240000 * NVQ_TEST_SLOWDOWN);
  std::vector<std::string> args{"--headless", "--log", log.string(), "--vars", vars.string(), "--timeout", limitMs};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  args.push_back(gameDir.string());
  // Settings go into the game's folder, so the run neither reads nor changes the user's own.
  ProgramRun run = runProgram(builtProgram("nvq"), args, {"XDG_CONFIG_HOME=" + (gameDir / "settings").string()});
  std::istringstream lines(readText(log));
  for (std::string line; std::getline(lines, line);) {
    // Warnings, errors and reported errors end with a place field: the text may hold a TAB, the
    // place never does.
    bool placed = line.rfind("1\t", 0) == 0 || line.rfind("2\t", 0) == 0 || line.rfind("E\t", 0) == 0;
    size_t lastTab = line.rfind('\t');
    // The tab at index 1 ends the level, so only a later one can start a place:
    // "E\ttext\tA.TXT:1:2" is split into "E\ttext" and "A.TXT:1:2".
    if (placed && lastTab > 1) {
      run.places.push_back(line.substr(lastTab + 1));
      line.resize(lastTab);
    } else {
      // An empty entry keeps places in step with log, as logPlaces uses one index for both.
      run.places.emplace_back();
    }
    run.log.push_back(line);
  }
  run.vars = readText(vars);
  return run;
}

std::vector<std::string> logLines(const ProgramRun& run, const std::string& level) {
  std::vector<std::string> out;
  for (const std::string& line : run.log)
    if (line.rfind(level + "\t", 0) == 0) out.push_back(line.substr(level.size() + 1));
  return out;
}

std::vector<std::string> logPlaces(const ProgramRun& run, const std::string& level) {
  std::vector<std::string> out;
  for (size_t i = 0; i < run.log.size(); ++i)
    if (run.log[i].rfind(level + "\t", 0) == 0) out.push_back(run.places[i]);
  return out;
}

std::string varValue(const ProgramRun& run, const std::string& name) {
  std::istringstream lines(run.vars);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + "\t", 0) == 0) return line.substr(name.size() + 1);
  }
  // Tells an absent variable from one whose value is empty.
  return "<missing>";
}
