// The program's "check" command.
#include <cstdio>
#include <string>

#include "engine/check/game_check.h"
#include "engine/engine.h"
#include "platform/files.h"

namespace {

constexpr char kCheckUsage[] =
    "Usage: nvq check [GAME_DIR] [--format text|json]\n"
    "Reads every scenario of the game in GAME_DIR (default: the program's folder when it holds nvq.ini,\n"
    "else the current folder) without playing it, and prints what is wrong as FILE:LINE:COL: level: text.\n"
    "Exit codes: 0 no error (warnings may remain), 1 errors found, 2 bad usage.\n";

// Puts the reason and the usage text on stderr and returns exit code 2, so an argument check can
// end the command in one statement and stdout stays free for the findings.
int checkUsageError(const std::string& text) {
  std::fprintf(stderr, "nvq check: %s\n%s", text.c_str(), kCheckUsage);
  return 2;
}

}  // namespace

// Reading starts at index 0, so `argv` must hold only the words after the command's own name. They
// are taken left to right: a bad word before `--help` still ends with 2, and the last `--format`
// wins.
int runCheckCommand(int argc, char** argv) {
  std::string gameDir, format = "text";
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kCheckUsage, stdout);
      return 0;
    } else if (arg == "--format") {
      if (i + 1 >= argc) return checkUsageError("--format needs text or json");
      format = argv[++i];
      if (format != "text" && format != "json") return checkUsageError("--format needs text or json");
    } else if (!arg.empty() && arg[0] == '-') {
      return checkUsageError("unknown option " + arg);
    } else if (gameDir.empty()) {
      gameDir = arg;
    } else {
      return checkUsageError("only one game folder may be given");
    }
  }
  std::filesystem::path dir;
  if (gameDir.empty()) {
    auto exeDir = platform::executableFolder();
    dir = platform::resolveGamePath(exeDir, "nvq.ini") ? exeDir : std::filesystem::current_path();
  } else {
    dir = std::filesystem::absolute(gameDir);
  }
  if (!std::filesystem::is_directory(dir)) return checkUsageError("no such game folder: " + dir.string());
  // checkGame takes no engine parameter and works on engine(), so this object has to exist before
  // the call and until the findings are printed.
  Engine owner;
  std::vector<Finding> findings = checkGame(dir);
  std::string out = format == "json" ? findingsAsJson(findings) : findingsAsText(findings);
  std::fputs(out.c_str(), stdout);
  // Warnings alone give 0.
  return hasErrors(findings) ? 1 : 0;
}
