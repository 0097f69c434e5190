#include "engine/shell/startup.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/report.h"
#include "engine/engine.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/messages.h"
#include "engine/script/pause.h"
#include "engine/script/random.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"
#include "engine/shell/automation.h"
#include "engine/shell/configuration.h"
#include "engine/shell/debug_panes.h"
#include "engine/shell/engine_setup.h"
#include "engine/shell/extension_settings.h"
#include "engine/shell/icon_file.h"
#include "engine/shell/module_loader.h"
#include "engine/shell/player_actions.h"
#include "engine/shell/run_log.h"
#include "engine/shell/shell_ui.h"
#include "engine/shell/user_settings.h"
#include "engine/shell/window_procedure.h"
#include "engine/storage/system_values.h"
#include "platform/clock.h"
#include "platform/crash_report.h"
#include "platform/debug_window.h"
#include "platform/files.h"
#include "platform/speech.h"
#include "platform/instance_lock.h"
#include "platform/sjis.h"
#include "platform/ui_overlay.h"
#include "platform/threads.h"

namespace {

// The engine's own extension module: beside the program in the build tree, in the program's
// library folder once installed (NVQ_MODULE_FROM_PROGRAM is that folder, relative to the program's).
std::filesystem::path ownModulePath() {
  const std::filesystem::path programFolder = platform::executableFolder();
  std::filesystem::path beside = programFolder / kOwnModuleFile;
  if (platform::lastWriteSeconds(beside)) return beside;
  return (programFolder / NVQ_MODULE_FROM_PROGRAM / kOwnModuleFile).lexically_normal();
}

constexpr int kToolsWidth = 960, kToolsHeight = 640;

// The debug tools of the run in debug mode; null otherwise. The trace sink feeds them.
std::atomic<DebugTools*> runDebugTools{nullptr};

// A line for the status pane (and a crash report): warnings and errors end with their scenario
// place. A reported error shows too, unless the same text was traced just before it. The report
// sinks call it one at a time, under the reports' lock.
void showInDebugTools(TraceLevel level, const std::string& text, const std::string& place, bool reported) {
  static std::string lastTraced;
  DebugTools* tools = runDebugTools.load();
  if (!tools) return;
  if (reported && text == lastTraced) return;
  if (!reported) lastTraced = text;
  std::string line = level == TraceLevel::Info || place.empty() ? text : text + " (" + place + ")";
  tools->addTraceLine(level, line);
  platform::noteCrashReportLine(line);
}

// The sinks write to the run log and the run session, which go before the reports when the
// engine goes: runEngine takes them away first.
void installReportSinks(Engine& owner) {
  ReportSinks sinks;
  sinks.traceLine = [&owner](TraceLevel level, const std::string& text) {
    // Warnings and errors name the scenario place as a field of their own: the text stays as
    // the tools and tests compare it.
    if (level == TraceLevel::Info)
      owner.runLog.write("0", text);
    else
      owner.runLog.write(std::to_string(static_cast<int>(level)), text, currentReportPlace());
    showInDebugTools(level, text, level == TraceLevel::Info ? std::string() : currentReportPlace(), false);
    if (level == TraceLevel::Error && text == msg::Stopped) {
      owner.run.stopTraced.store(true);
      wakeMainWindow();
    }
  };
  sinks.error = [&owner](int code, const std::string& text) {
    std::string place = currentReportPlace();
    owner.runLog.write("E", text, place);
    showInDebugTools(TraceLevel::Error, text, place, true);
    // The player sees the place on a line of its own under the message.
    std::string utf8 = platform::sjisToUtf8(place.empty() ? text : text + "\n" + place);
    // Without a window nobody sees a box: every error goes to standard error as well.
    if (owner.config.headless || errorClosesProgram(code))
      std::fprintf(stderr, "nvq: error %d: %s\n", code, utf8.c_str());
    RunSession& run = owner.run;
    if (owner.config.headless) {
      // Headless, a box never blocks: it takes the next `button` action, or else its default (OK).
      // Answered here, on the reporting thread, so that the log keeps its order.
      std::string label = run.runner.load() ? run.runner.load()->pressButton() : "";
      if (!label.empty()) owner.runLog.write("W", platform::utf8ToSjis("message box answered with " + label));
    } else {
      std::lock_guard guard(run.pendingBoxLock);
      run.pendingBoxes.push_back({platform::sjisToUtf8(currentReportCaption()), utf8});
    }
    wakeMainWindow();
  };
  setReportSinks(std::move(sinks));
}

// The pages read aloud through the desktop's speech service.
class ServiceSpeaker : public Speaker {
 public:
  bool ready(std::string& why) override { return speech_.open(why); }
  void say(const std::string& utf8) override { speech_.say(utf8); }
  void cancel() override { speech_.cancel(); }

 private:
  platform::Speech speech_;
};

// Typed text runs go to the log too, so that a run shows what the player would have read.
class RunLogObserver : public NullEngineObserver {
 public:
  explicit RunLogObserver(Engine& owner) : owner_(owner) {}
  // Debug mode: the tools watch too.
  void watchWith(EngineObserver& debugTools) { debugTools_ = &debugTools; }
  void typedRun(const char* run) override {
    owner_.runLog.write("T", run);
    owner_.textStream.typedRun(run);
    owner_.pageReader.typedRun(run, owner_.messageWindow && !owner_.messageWindow->voiceName().empty());
  }
  void openedScenario(const char* name, const char* text) override {
    owner_.textStream.openedScenario(name, text);
    debugTools_->openedScenario(name, text);
  }
  void span(uint32_t offset, uint32_t length) override {
    owner_.textStream.span(offset);
    debugTools_->span(offset, length);
  }
  void jump(const char* target) override { debugTools_->jump(target); }
  void variableChanged(const char* name) override { debugTools_->variableChanged(name); }
  void variablesRefreshed() override { debugTools_->variablesRefreshed(); }
  void characterListChanged() override { debugTools_->characterListChanged(); }
  void choiceOffered(const std::vector<std::string>& rows) override {
    owner_.textStream.choiceOffered(rows);
    owner_.pageReader.choiceOffered(rows);
  }
  void choiceMade(int32_t row, const std::string& text) override {
    owner_.textStream.choiceMade(row, text);
    owner_.pageReader.choiceMade();
  }
  void inputPrompted(const std::string& text) override { owner_.textStream.inputPrompted(text); }
  void pageEnded() override {
    owner_.textStream.pageEnded();
    owner_.pageReader.pageEnded();
  }
  void historyPageShown(const std::string& page) override { owner_.textStream.historyPageShown(page); }

 private:
  Engine& owner_;
  NullEngineObserver nobody_;
  EngineObserver* debugTools_ = &nobody_;
};

// The debug tools of one run; the trace sink stops feeding them when they go.
struct DebugToolsRun {
  DebugTools tools;
  DebugToolsObserver observer{tools};
  ~DebugToolsRun() { runDebugTools.store(nullptr); }
};

// UI thread: shows the message boxes that errors asked for (none in headless runs, where the log
// has them).
void showPendingBoxes(Engine& owner) {
  std::vector<RunSession::PendingBox> boxes;
  {
    std::lock_guard guard(owner.run.pendingBoxLock);
    boxes.swap(owner.run.pendingBoxes);
  }
  // In the game's window a box is one of its dialogs; before there is one, the system's.
  std::string title = platform::sjisToUtf8(owner.config.gameTitle);
  for (const RunSession::PendingBox& box : boxes) {
    if (terminationAsked()) break;  // the session ends: nobody is there to read them
    const std::string& caption = box.caption.empty() ? title : box.caption;
    if (mainWindow() && !shellUi().dialog) runModalDialog(messageDialog(caption, box.text));
    else platform::showMessageBox(caption, box.text, false);
  }
}

// ICON=: the icon file's large (32 × 32) image on the window.
void setWindowIcon(platform::MainWindow& window) {
  const std::string& icon = engine().extension.icon;
  if (icon.empty()) return;
  auto path = platform::resolveGamePath(engine().config.installFolder, icon);
  std::vector<uint8_t> bytes;
  IconImage image;
  if (path && platform::readWholeFile(*path, bytes) && decodeIconFile(bytes.data(), bytes.size(), 32, image))
    window.setIcon(image.bgra.data(), image.width, image.height);
  else
    engine().runLog.write("W", platform::utf8ToSjis("the icon file cannot be read"));
}

void writeVariables(const std::string& path) {
  platform::OutputFile out;
  if (!out.open(path)) return;
  forEachVariable([&out](const std::string& name, bool isString, int32_t number, const std::string& text) {
    out.write(platform::sjisToUtf8(name) + '\t' + (isString ? "str" : "num") + '\t' +
              (isString ? platform::sjisToUtf8(text) : std::to_string(number)) + '\n');
  });
}

// Ends the game thread the way the window procedure does: pause it at a safe point, set the end
// mode, let it go and give it a second to stop its sounds and free the scenario.
bool endGameThread(platform::EngineThread& thread, platform::MessageQueue& queue) {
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
    if (auto message = queue.take(10)) {
      intptr_t reply = 0;
      handleMainWindowMessage(*message, reply);
      queue.reply(reply);
    }
  }
  return thread.waitEnd(0);
}

// The game folder's name with only letters, digits, '-' and '_' kept: the default text socket's
// name, so that a reading tool finds the game it was started for.
std::string socketNameFor(const std::filesystem::path& gameDir) {
  std::string name;
  for (char c : gameDir.filename().string())
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
  return name.empty() ? "game" : name;
}

// The reading aids as the user settings have them, each option winning for this run: the
// safe mode, reading aloud (in a window only) and the text stream. False when the stream
// cannot be opened.
bool startReadingAids(Engine& owner, const RunOptions& options) {
  const UserSettings& settings = owner.userSettings;
  owner.config.safeFlashes = options.safeFlashes || settings.safeFlashes != 0;
  owner.messageSettings.readableWindow =
      options.readableWindow >= 0 ? options.readableWindow : static_cast<int32_t>(settings.readableWindow);
  if ((options.readAloud || settings.readAloud != 0) && !options.headless) {
    std::string why;
    if (!owner.pageReader.setOn(true, why)) std::fprintf(stderr, "nvq: pages are not read aloud: %s\n", why.c_str());
  }
  std::string socketPath = options.textSocket.empty() ? settings.textSocket : options.textSocket;
  const std::string& textLog = options.textLog.empty() ? settings.textLog : options.textLog;
  if (socketPath.empty() && textLog.empty()) return true;
  if (socketPath == "default") socketPath = platform::defaultTextSocketPath(socketNameFor(options.gameDir));
  std::string error;
  if (!owner.textStream.open(socketPath, textLog, error)) {
    std::fprintf(stderr, "nvq: %s\n", error.c_str());
    return false;
  }
  if (!socketPath.empty()) std::fprintf(stderr, "nvq: the shown text is served on %s\n", socketPath.c_str());
  return true;
}

// The run on `owner`, from the configuration to the orderly end.
int runGame(Engine& owner, const RunOptions& options) {
  platform::setSpeedFactor(options.speed);
  owner.config.installFolder = options.gameDir;
  owner.config.headless = options.headless;
  if (!options.logFile.empty() && !owner.runLog.open(options.logFile)) {
    std::fprintf(stderr, "nvq: cannot write the log %s\n", options.logFile.c_str());
    return exitcode::StartFailed;
  }
  // Pages can be read aloud in a window (the V key, the menu).
  ServiceSpeaker speaker;
  if (!options.headless) owner.pageReader.setSpeaker(&speaker);
  installReportSinks(owner);
  // One run per game: a second start raises the first one's window and ends. The lock is the
  // game folder's, so that different games may run side by side. Asking for the debug check
  // value runs no game.
  std::optional<platform::InstanceLock> instance;
  if (!options.printDebugCheck) {
    instance.emplace(platform::gameLockName(options.gameDir));
    if (!instance->acquired()) {
      bool answered = instance->askFirstToRaise();
      owner.runLog.write("W", answered ? "the game runs already: its window was raised"
                                       : "the game runs already and did not answer");
      // What holds the game without a window to raise is the patch tool at work (or an engine
      // that hangs): the player is told why nothing opens.
      if (!answered)
        reportError(errorCode::Notice,
                    platform::utf8ToSjis("このゲームは別のプログラム（更新プログラムなど）が使っています。"
                                         "終わってから、もう一度始めてください。"));
      showPendingBoxes(owner);
      owner.runLog.close();
      return exitcode::Normal;
    }
    instance->listen([&owner] {
      if (platform::MainWindow* w = mainWindow()) w->raise();
      owner.runLog.write("W", "a second start raised the window");
    });
  }
  RunLogObserver observer(owner);
  ScopedInstall observing(owner.observer, observer);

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
  auto failStart = [&owner] {
    showPendingBoxes(owner);
    return exitcode::StartFailed;
  };
  GameConfiguration configuration;
  if (!readConfiguration(configuration)) return failStart();
  if (options.printDebugCheck) {
    std::printf("Debug=%u\n", configuration.debugCheck);
    return exitcode::Normal;
  }
  // Debug mode: the tools watch the run (in a window, they show it in their own window), and a
  // crash is reported in the game folder; otherwise in the user's state folder.
  DebugToolsRun debug;
  if (owner.config.debugMode.load()) {
    runDebugTools.store(&debug.tools);
    observer.watchWith(debug.observer);
    std::filesystem::path report = owner.config.installFolder / "NVQErrorReport.txt";
    if (std::optional<std::string> line = newCrashReportLine(owner.extension.registryKey, report))
      trace(TraceLevel::Error, "%s", line->c_str());
    platform::installCrashReport(report, "nvq");
    platform::keepLinesForCrashReport();
  } else if (std::filesystem::path report = platform::userCrashReportFile(); !report.empty()) {
    platform::installCrashReport(report, "nvq");
  }

  applyUserSettings();
  if (!startReadingAids(owner, options)) return exitcode::StartFailed;
  platform::MainWindow window;
  platform::WindowOptions windowOptions;
  // Debug mode always starts in a window, with the menu bar, beside the debug tools.
  windowOptions.fullScreen = !options.headless && owner.userSettings.fullScreen == 1 && !owner.config.debugMode.load();
  windowOptions.titleUtf8 = platform::sjisToUtf8(owner.config.gameTitle);
  windowOptions.width = owner.config.screenWidth;
  windowOptions.height = owner.config.screenHeight;
  windowOptions.headless = options.headless;
  const UserSettings& settings = owner.userSettings;
  windowOptions.scaleMode = platform::scaleModeFromName(settings.scaling);
  windowOptions.placement = {settings.windowX, settings.windowY, static_cast<int>(settings.windowWidth),
                             static_cast<int>(settings.windowHeight)};
  std::string error;
  if (!window.open(windowOptions, error)) {
    std::fprintf(stderr, "nvq: cannot open the window: %s\n", error.c_str());
    return exitcode::StartFailed;
  }
  setMainWindow(&window);
  setWindowIcon(window);
  platform::MessageQueue& queue = owner.mainWindowQueue;
  queue.bindReceiver();
  queue.setWakeHook(wakeMainWindow);
  if (!setUpSubsystems(configuration.vectorBlend, options.audioOut)) {
    setMainWindow(nullptr);
    return failStart();
  }
  loadExtensionModule({ownModulePath(), options.allowGameModule});
  loadSystemValues();
  if (options.seedGiven) engine().random.seed(options.seed);
  prepareShellUi(options.headless);
  buildGameCursors(configuration.partsCursor);
  // Menus and dialogs are drawn over the picture in a real window; headless runs answer them
  // through the automation.
  std::unique_ptr<platform::UiOverlay> overlay;
  if (!options.headless) {
    overlay = std::make_unique<platform::UiOverlay>(window, shellUi());
    window.setOverlay(overlay.get());
    // A window left at its own place and size keeps them; otherwise it is centred with the strip.
    if (!window.openedAtSavedPlacement()) window.layOut();
  }
  // In debug mode in a window, the tools get their own window beside the game's.
  platform::DebugWindowState debugState;
  std::unique_ptr<platform::DebugWindow> debugWindow;
  const std::string& settingsKey = owner.extension.registryKey;
  if (!options.headless && owner.config.debugMode.load()) {
    loadDebugPlacements(settingsKey, debugState);
    debugState.scenarioFiles = scenarioFileNames(owner.config.installFolder);
    debugWindow = std::make_unique<platform::DebugWindow>(debugState);
    int x = 0, y = 0, w = 0, h = 0, displayW = 0, displayH = 0;
    window.windowGeometry(x, y, w, h, displayW, displayH);
    int toolsX = x + w + 8 + kToolsWidth <= displayW ? x + w + 8 : std::max(0, displayW - kToolsWidth);
    if (debugWindow->open("nvq debug", toolsX, std::max(0, y), kToolsWidth, kToolsHeight)) {
      window.setSideWindow(debugWindow.get());
    } else {
      debugWindow.reset();
    }
  }

  engine().state.prepareNewRun();
  setScenarioRef(configuration.startScenario);
  setState(code::Open, mode::Script);
  // Everything the game thread reads is in place before it starts.
  PlayerActionRunner runner(std::move(actions), options.autoclick, window);
  runner.driveTools(debugWindow.get());
  owner.run.runner.store(&runner);
  platform::EngineThread gameThread;
  if (!gameThread.start(gameThreadMain, true)) {
    owner.run.runner.store(nullptr);
    reportError(errorCode::InternalError, "GAMESTART");
    setMainWindow(nullptr);
    return failStart();
  }
  gameThread.resume();
  setGameThread(&gameThread);

  uint64_t wallStart = platform::wallMs();
  auto timedOut = [&] {
    return options.timeoutMs >= 0 && platform::wallMs() - wallStart >= static_cast<uint64_t>(options.timeoutMs);
  };
  setModalAbort(timedOut);
  int result = exitcode::Normal;
  bool done = false;
  bool keptForTools = false;  // an error that closes the game came in debug mode
  while (!done) {
    window.pumpEvents(100, [&](const platform::WindowEvent& event) {
      if (handleWindowEvent(event)) done = true;
    });
    while (auto message = queue.take(0)) {
      intptr_t reply = 0;
      if (handleMainWindowMessage(*message, reply)) done = true;
      queue.reply(reply);
    }
    showPendingBoxes(owner);
    if (terminationAsked()) done = true;
    serveShellUi();
    if (debugWindow) {
      showDebugView(debug.tools.snapshot(), debugState);
      debugWindow->draw();
      serveDebugRequests(debug.tools, debugState, owner.config.installFolder);
    }
    if (runner.tick()) done = true;
    if (options.exitOnStop && owner.run.stopTraced.load()) done = true;
    if (closeRequestedByError() && !keptForTools) {
      if (debugWindow) {
        // Debug mode: the tools stay open for the writer to look, fix and start again; the
        // actions left go on without the waits a stopped script no longer enters.
        keptForTools = true;
        trace(TraceLevel::Error, "%s", platform::utf8ToSjis("エラーで停止しました。デバッグツールは開いたままです").c_str());
        runner.goOnWithoutWaits();
      } else {
        result = exitcode::StartFailed;
        done = true;
      }
    }
    if (!gameThread.running()) done = true;
    if (timedOut()) {
      result = exitcode::TimedOut;
      done = true;
    }
  }

  bool ended = endGameThread(gameThread, queue);
  setGameThread(nullptr);
  showPendingBoxes(owner);
  setModalAbort(nullptr);
  owner.run.runner.store(nullptr);
  // The user settings follow the system values only when those were written.
  bool systemValuesWritten = saveSystemValues() == 1;
  if (!options.headless) {
    UserSettings& kept = owner.userSettings;
    kept.fullScreen = window.fullScreen() ? 1 : 0;
    kept.scaling = platform::scaleModeName(window.scaleMode());
    if (platform::WindowPlacement place = window.placement(); place.w > 0 && place.h > 0) {
      kept.windowX = place.x;
      kept.windowY = place.y;
      kept.windowWidth = static_cast<uint32_t>(place.w);
      kept.windowHeight = static_cast<uint32_t>(place.h);
    }
  }
  shutDownSubsystems();
  if (systemValuesWritten) owner.userSettings.save(owner.extension.registryKey, owner.config.installFolder);
  showPendingBoxes(owner);  // the failed writes of the end are shown too
  // An error that closes the program, reported while it ended, still ends it as an error.
  if (closeRequestedByError() && result == exitcode::Normal) result = exitcode::StartFailed;
  if (!options.shotFile.empty() && !writeScreenshot(window, options.shotFile))
    std::fprintf(stderr, "nvq: no frame to write to %s\n", options.shotFile.c_str());
  if (!options.varsFile.empty()) writeVariables(options.varsFile);
  owner.runLog.close();
  owner.textStream.close();
  owner.pageReader.setSpeaker(nullptr);
  setMainWindow(nullptr);
  window.setOverlay(nullptr);
  overlay.reset();
  if (debugWindow) {
    if (!options.toolsShotFile.empty()) {
      showDebugView(debug.tools.snapshot(), debugState);
      debugWindow->snapshotNextFrame(options.toolsShotFile);
      debugWindow->draw();
    }
    window.setSideWindow(nullptr);
    saveDebugPlacements(settingsKey, debugState);
    debugWindow.reset();
  }
  releaseGameCursors();
  window.close();
  if (!ended) {
    // The game thread is stuck inside a handler; the process ends without waiting for it.
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}

}  // namespace

int runEngine(const RunOptions& options) {
  Engine owner;
  int result = runGame(owner, options);
  setReportSinks({});
  return result;
}
