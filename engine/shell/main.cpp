// The program nvq: plays the game in GAME_DIR.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/check/game_check.h"
#include "engine/shell/startup.h"
#include "engine/shell/user_settings.h"
#include "platform/files.h"

namespace {

// Printed by --help and after every usage error. The option names are matched separately in main,
// so a new option has to be added in both places.
constexpr char kUsage[] =
    "Usage: nvq [OPTIONS] [GAME_DIR]\n"
    "       nvq check [GAME_DIR] [--format text|json]   (also --check): find mistakes without playing\n"
    "Plays the game installed in GAME_DIR (default: the program's folder when it holds nvq.ini,\n"
    "else the current folder).\n"
    "\n"
    "Options:\n"
    "  --headless        no window and no sound device; everything else runs as in a window\n"
    "  --input FILE      player actions, one per line, each performed the next time the game\n"
    "                    waits for the player: click [X Y], rclick [X Y], key NAME, key+ NAME,\n"
    "                    key- NAME, text \"TEXT\", move X Y, wheel up|down, wait MS, shot FILE.png,\n"
    "                    screen FILE.png, save N, load N, menu LABEL, button LABEL, close, quit\n"
    "                    (NAME as SDL names keys: Return, Space, Up, Escape...)\n"
    "  --autoclick       once the input lines are used up, answer every wait for a click\n"
    "  --log FILE        every trace line and error as LEVEL<TAB>TEXT (UTF-8)\n"
    "  --vars FILE       at the end, every variable as NAME<TAB>num|str<TAB>VALUE\n"
    "  --shot FILE.png   at the end, the last presented frame as a PNG\n"
    "  --tools-shot FILE.bmp  debug mode: at the end, the debug tools window as a BMP\n"
    "  --audio-out FILE  the mixed sound output of the run as a 44100 Hz stereo WAVE file\n"
    "  --exit-on-stop    end with exit code 0 when the script stops\n"
    "  --timeout MS      end with exit code 3 after MS milliseconds of wall time\n"
    "  --speed N         run the engine's clock N times faster\n"
    "  --text-socket PATH  serve the shown text as JSON lines on a local socket (PATH \"default\":\n"
    "                    in the user's runtime folder)\n"
    "  --text-log FILE   write the same JSON lines to FILE\n"
    "  --safe-flashes    soft, rare flashes and small shakes, for players sensitive to flashing\n"
    "  --read-aloud      read each page aloud through speech-dispatcher when it has no voice\n"
    "  --readable-window [N]  a solid message window, shown N times larger (2 to 4, default 2; 1:\n"
    "                    solid only) along the bottom of the picture, for players with low vision\n"
    "  --allow-game-module  run a native extension module found in the game's files (code from the\n"
    "                    game, not from this program); without it the engine's own module is used\n"
    "  --seed N          seed the random generator with N (default: the time), so that runs repeat\n"
    "  --debug-check     print the value of the Debug key that turns on debug mode for the game\n"
    "  --help            this text\n"
    "\n"
    "Exit codes: 0 normal end, 1 start-up failure or an error that ends the program, 2 bad usage,\n"
    "3 time-out.\n";

// Returns the exit code instead of ending the program, so that main can report and leave in one
// return statement.
int usageError(const std::string& text) {
  std::fprintf(stderr, "nvq: %s\n%s", text.c_str(), kUsage);
  return exitcode::Usage;
}

}  // namespace

// Reads the arguments from left to right into one RunOptions, settles the game folder and passes
// both on to runEngine, whose result is the exit code. The first bad argument ends the program
// before anything is started.
int main(int argc, char** argv) {
  // The word counts only as the first argument, and the command gets what follows it. A game
  // folder called "check" must therefore be given as "./check" or after an option.
  if (argc > 1 && (std::strcmp(argv[1], "check") == 0 || std::strcmp(argv[1], "--check") == 0))
    return runCheckCommand(argc - 2, argv + 2);
  RunOptions options;
  std::string gameDir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the option's value and steps over it, so the loop does not read
    // it again as an option or folder. The value is taken even when it starts with a dash. At the
    // end of the arguments it returns false and changes nothing.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--read-aloud") {
      options.readAloud = true;
    } else if (arg == "--allow-game-module") {
      options.allowGameModule = true;
    } else if (arg == "--safe-flashes") {
      options.safeFlashes = true;
    } else if (arg == "--readable-window") {
      options.readableWindow = static_cast<int>(kDefaultReadableFactor);
      // The factor is optional: a following single digit is it.
      if (i + 1 < argc && std::strlen(argv[i + 1]) == 1 && std::isdigit(static_cast<unsigned char>(argv[i + 1][0]))) {
        // "3" gives 3, while "0" or "5" is an error and is not tried as a folder. A longer
        // argument such as "12" is left for the next turn of the loop, which takes it as the game
        // folder. A folder with a one-digit name needs "./" in front of it here.
        options.readableWindow = argv[++i][0] - '0';
        if (options.readableWindow < 1 || options.readableWindow > static_cast<int>(kMostReadableFactor))
          return usageError("--readable-window takes a factor from 1 to 4");
      }
    } else if (arg == "--autoclick") {
      options.autoclick = true;
    } else if (arg == "--debug-check") {
      options.printDebugCheck = true;
      // Printing the value needs no window, so this option brings the headless mode with it.
      options.headless = true;
    } else if (arg == "--exit-on-stop") {
      options.exitOnStop = true;
    } else if (arg == "--input") {
      // This and the other file options only keep the name; main itself opens none of these files.
      if (!value(options.inputFile)) return usageError("--input needs a file");
    } else if (arg == "--log") {
      if (!value(options.logFile)) return usageError("--log needs a file");
    } else if (arg == "--vars") {
      if (!value(options.varsFile)) return usageError("--vars needs a file");
    } else if (arg == "--shot") {
      if (!value(options.shotFile)) return usageError("--shot needs a file");
    } else if (arg == "--tools-shot") {
      if (!value(options.toolsShotFile)) return usageError("--tools-shot needs a file");
    } else if (arg == "--audio-out") {
      if (!value(options.audioOut)) return usageError("--audio-out needs a file");
    } else if (arg == "--text-socket") {
      if (!value(options.textSocket)) return usageError("--text-socket needs a path");
    } else if (arg == "--text-log") {
      if (!value(options.textLog)) return usageError("--text-log needs a file");
    } else if (arg == "--timeout") {
      char* end = nullptr;
      // The order matters: the value is fetched first, then converted, and only then is `end`
      // looked at, which is still null when the value is missing. "500ms" stops at the "m" and is
      // refused, as is -1.
      if (!value(v) || (options.timeoutMs = std::strtoll(v.c_str(), &end, 10), *end != 0) || options.timeoutMs < 0)
        return usageError("--timeout needs a number of milliseconds");
    } else if (arg == "--speed") {
      char* end = nullptr;
      // Fractions are allowed, so "1.5" passes; "2x" is refused for its tail and "0" for its
      // value.
      if (!value(v) || (options.speed = std::strtod(v.c_str(), &end), *end != 0) || options.speed <= 0)
        return usageError("--speed needs a positive number");
    } else if (arg == "--seed") {
      char* end = nullptr;
      unsigned long seed = 0;
      // strtoul reads an empty text as 0 and accepts a minus sign by wrapping the number round, so
      // both are refused by looking at the text itself. The result is held in an unsigned long so
      // that, where that type is wider than 32 bits, 4294967296 is seen as too large before the
      // cast could cut it to 0.
      if (!value(v) || (seed = std::strtoul(v.c_str(), &end, 10), *end != 0) || v.empty() || v[0] == '-' ||
          seed > 0xFFFFFFFFul)
        return usageError("--seed needs a number from 0 to 4294967295");
      options.seed = static_cast<uint32_t>(seed);
      // Tells a given seed of 0 from no seed at all.
      options.seedGiven = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // This comes after all known options, so whatever still starts with a dash is an error; a
      // folder with such a name can be given as "./-name".
      return usageError("unknown option " + arg);
    } else if (gameDir.empty()) {
      gameDir = arg;
    } else {
      return usageError("only one game folder may be given");
    }
  }
  if (gameDir.empty()) {
    auto exeDir = platform::executableFolder();
    // The program's own folder wins only when the settings file is found in it; otherwise the game
    // is looked for where the program was started.
    options.gameDir = platform::resolveGamePath(exeDir, "nvq.ini") ? exeDir : std::filesystem::current_path();
  } else {
    // The folder's plain path ("game/." and "game/" are "game"): the install folder that the
    // settings keep for the update tools, and every path is built on it.
    std::filesystem::path folder = std::filesystem::absolute(gameDir).lexically_normal();
    // Normalising leaves a closing slash, which shows as an empty file name: "/games/a/." becomes
    // "/games/a/" and its parent path is "/games/a". The root folder also has no file name, but it
    // is kept as it is.
    if (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
    options.gameDir = folder;
  }
  // Checked for the default folder as well as a given one; a path that names a plain file is
  // refused too.
  if (!std::filesystem::is_directory(options.gameDir)) return usageError("no such game folder: " + options.gameDir.string());
  return runEngine(options);
}
