// Start-up and the run of one game: configuration, packages, the extension settings, the main
// window, the game thread and the UI thread's loop, and the orderly end.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class PlayerActionRunner;

struct RunOptions {
  std::filesystem::path gameDir;
  bool headless = false;
  std::string inputFile;  // player actions
  bool autoclick = false;
  std::string logFile;    // every trace line and reported error
  std::string varsFile;   // every variable at the end
  std::string shotFile;   // the last presented frame at the end
  std::string toolsShotFile;  // debug mode in a window: the debug tools window at the end (BMP)
  std::string audioOut;   // the mixed sound output as a WAVE file
  std::string textSocket;  // the text stream's socket ("default": the private runtime folder)
  std::string textLog;     // the text stream written to a file
  bool safeFlashes = false;  // photosensitivity-safe effects
  bool readAloud = false;    // pages read aloud through the speech service
  int readableWindow = -1;   // the readable window's factor (0 off); -1: as the user settings say
  bool allowGameModule = false;  // a native extension module from the game's files may run
  bool exitOnStop = false;
  int64_t timeoutMs = -1;  // wall time; -1 none
  double speed = 1.0;
  bool seedGiven = false;  // --seed: the random generator's seed, for runs that repeat exactly
  uint32_t seed = 0;
  bool printDebugCheck = false;  // --debug-check: print the game's debug check value and end
};

// What the UI thread's loop shares with the report sinks, which any thread may call. The
// engine's `run`.
struct RunSession {
  // The automation, while the loop runs; the game thread reads it when it reports an error.
  std::atomic<PlayerActionRunner*> runner{nullptr};
  // Message boxes wait here for the UI thread, whichever thread reported the error (UTF-8).
  std::mutex pendingBoxLock;
  struct PendingBox {
    std::string caption;  // UTF-8; empty for the game title
    std::string text;     // UTF-8
  };
  std::vector<PendingBox> pendingBoxes;
  std::atomic<bool> stopTraced{false};  // the script has stopped (for --exit-on-stop)
};

// Exit codes of a run.
namespace exitcode {
constexpr int Normal = 0, StartFailed = 1, Usage = 2, TimedOut = 3;
}

// Runs the game in `options.gameDir` on the calling thread (which becomes the UI thread).
int runEngine(const RunOptions& options);
