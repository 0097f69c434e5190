#include "engine/shell/startup.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/script/debug_reports.h"
#include "engine/script/hooks.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/messages.h"
#include "engine/script/pause.h"
#include "engine/script/random.h"
#include "engine/script/reader.h"
#include "engine/shell/automation.h"
#include "engine/shell/config.h"
#include "engine/shell/configuration.h"
#include "engine/shell/engine_setup.h"
#include "engine/shell/extension_settings.h"
#include "engine/shell/player_actions.h"
#include "engine/shell/report.h"
#include "engine/shell/run_log.h"
#include "engine/shell/user_settings.h"
#include "engine/shell/window_procedure.h"
#include "engine/storage/system_values.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/threads.h"

namespace {

// The automation while a run is going; the game thread reads it when it reports an error.
std::atomic<PlayerActionRunner*> activeRunner{nullptr};
// Message boxes wait here for the UI thread, whichever thread reported the error.
std::mutex pendingBoxLock;
std::vector<std::string> pendingBoxes;
std::atomic<bool> stopTraced{false};
RunOptions runOptions;

void installReportSinks() {
  ReportSinks sinks;
  sinks.traceLine = [](int level, const std::string& text) {
    writeRunLog(std::to_string(level), text);
    if (level == 2 && text == msg::Stopped) {
      stopTraced.store(true);
      wakeMainWindow();
    }
  };
  sinks.error = [](int code, const std::string& text) {
    writeRunLog("E", text);
    std::string utf8 = platform::sjisToUtf8(text);
    if (errorClosesProgram(code)) std::fprintf(stderr, "nvq: error %d: %s\n", code, utf8.c_str());
    if (runOptions.headless) {
      // Headless, a box never blocks: it takes the next `button` action, or else its default (OK).
      // Answered here, on the reporting thread, so that the log keeps its order.
      PlayerActionRunner* runner = activeRunner.load();
      std::string label = runner ? runner->pressButton() : "";
      if (!label.empty()) writeRunLog("W", platform::utf8ToSjis("message box answered with " + label));
    } else {
      std::lock_guard guard(pendingBoxLock);
      pendingBoxes.push_back(utf8);
    }
    wakeMainWindow();
  };
  setReportSinks(std::move(sinks));
  // Typed text runs go to the log too, so that a run shows what the player would have read.
  gDebugReceiver.typedRun = [](const char* run) { writeRunLog("T", run); };
}

// UI thread: shows the message boxes that errors asked for (none in headless runs, where the log
// has them).
void showPendingBoxes() {
  std::vector<std::string> boxes;
  {
    std::lock_guard guard(pendingBoxLock);
    boxes.swap(pendingBoxes);
  }
  for (const std::string& text : boxes) platform::showMessageBox(platform::sjisToUtf8(gConfig.gameTitle), text, false);
}

void writeVariables(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  if (!gHooks.forEachVariable) return;
  gHooks.forEachVariable(
      [](void* context, const char* name, bool isString, int32_t number, const char* text) {
        auto& stream = *static_cast<std::ofstream*>(context);
        stream << platform::sjisToUtf8(name) << '\t' << (isString ? "str" : "num") << '\t'
               << (isString ? platform::sjisToUtf8(text) : std::to_string(number)) << '\n';
      },
      &out);
}

// Ends the game thread the way the window procedure does: pause it at a safe point, set the end
// mode, let it go and give it a second to stop its sounds and free the scenario.
bool endGameThread(platform::EngineThread& thread) {
  if (!thread.running()) return true;
  pauseGameThread(1000);
  thread.suspend();
  setState(0, mode::End);
  setPauseRequest(0);
  thread.resume();
  // While it ends, the game thread still sends to the main window (stopping the CD): keep
  // answering, or both threads would wait on each other until the second is up.
  uint32_t start = platform::nowMs();
  while (thread.running() && platform::nowMs() - start < 1000) {
    if (auto message = mainWindowQueue().take(10)) {
      intptr_t reply = 0;
      handleMainWindowMessage(*message, reply);
      mainWindowQueue().reply(reply);
    }
  }
  return thread.waitEnd(0);
}

}  // namespace

int runEngine(const RunOptions& options) {
  runOptions = options;
  platform::setSpeedFactor(options.speed);
  gConfig.installFolder = options.gameDir;
  gConfig.headless = options.headless;
  if (!options.logFile.empty() && !openRunLog(options.logFile)) {
    std::fprintf(stderr, "nvq: cannot write the log %s\n", options.logFile.c_str());
    return exitcode::StartFailed;
  }
  installReportSinks();

  std::vector<PlayerAction> actions;
  if (!options.inputFile.empty()) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!platform::readWholeFile(options.inputFile, bytes) ||
        !parsePlayerActions(std::string(bytes.begin(), bytes.end()), actions, error)) {
      std::fprintf(stderr, "nvq: %s: %s\n", options.inputFile.c_str(), error.empty() ? "cannot read" : error.c_str());
      return exitcode::Usage;
    }
  }

  // Start-up errors come before any window: their boxes are shown here.
  auto failStart = [] {
    showPendingBoxes();
    return exitcode::StartFailed;
  };
  GameConfiguration configuration;
  if (!readConfiguration(configuration)) return failStart();

  applyUserSettings();
  platform::MainWindow window;
  platform::WindowOptions windowOptions;
  windowOptions.fullScreen = !options.headless && gUserSettings.fullScreen == 1;
  windowOptions.titleUtf8 = platform::sjisToUtf8(gConfig.gameTitle);
  windowOptions.width = gConfig.screenWidth;
  windowOptions.height = gConfig.screenHeight;
  windowOptions.headless = options.headless;
  std::string error;
  if (!window.open(windowOptions, error)) {
    std::fprintf(stderr, "nvq: cannot open the window: %s\n", error.c_str());
    return exitcode::StartFailed;
  }
  setMainWindow(&window);
  mainWindowQueue().bindReceiver();
  mainWindowQueue().setWakeHook(wakeMainWindow);
  setPlayerWaitListener(wakeMainWindow);
  if (!setUpSubsystems(configuration.vectorBlend, options.audioOut)) {
    setMainWindow(nullptr);
    return failStart();
  }
  loadSystemValues();
  if (options.seedGiven) seedRandom(options.seed);

  resetInterpreter();
  setScenarioRef(configuration.startScenario);
  setState(code::Open, mode::Script);
  // Everything the game thread reads is in place before it starts.
  PlayerActionRunner runner(std::move(actions), options.autoclick, window);
  activeRunner.store(&runner);
  platform::EngineThread gameThread;
  if (!gameThread.start(gameThreadMain, true)) {
    activeRunner.store(nullptr);
    reportError(15, "GAMESTART");
    setMainWindow(nullptr);
    return failStart();
  }
  gameThread.resume();
  auto wallStart = std::chrono::steady_clock::now();
  int result = exitcode::Normal;
  bool done = false;
  while (!done) {
    window.pumpEvents(100, [&](const platform::WindowEvent& event) {
      if (handleWindowEvent(event)) done = true;
    });
    while (auto message = mainWindowQueue().take(0)) {
      intptr_t reply = 0;
      if (handleMainWindowMessage(*message, reply)) done = true;
      mainWindowQueue().reply(reply);
    }
    showPendingBoxes();
    if (runner.tick()) done = true;
    if (options.exitOnStop && stopTraced.load()) done = true;
    if (closeRequestedByError()) {
      result = exitcode::StartFailed;
      done = true;
    }
    if (!gameThread.running()) done = true;
    if (options.timeoutMs >= 0) {
      auto elapsed = std::chrono::steady_clock::now() - wallStart;
      if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() >= options.timeoutMs) {
        result = exitcode::TimedOut;
        done = true;
      }
    }
  }

  bool ended = endGameThread(gameThread);
  showPendingBoxes();
  activeRunner.store(nullptr);
  saveSystemValues();
  if (!options.headless) gUserSettings.fullScreen = window.fullScreen() ? 1 : 0;
  shutDownSubsystems();
  saveUserSettings(gExtension.registryKey);
  if (!options.shotFile.empty() && !writeScreenshot(window, options.shotFile))
    std::fprintf(stderr, "nvq: no frame to write to %s\n", options.shotFile.c_str());
  if (!options.varsFile.empty()) writeVariables(options.varsFile);
  closeRunLog();
  setMainWindow(nullptr);
  window.close();
  if (!ended) {
    // The game thread is stuck inside a handler; the process ends without waiting for it.
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}
