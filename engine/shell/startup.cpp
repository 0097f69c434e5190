#include "engine/shell/startup.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/script/debug_reports.h"
#include "engine/script/hooks.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/messages.h"
#include "engine/script/pause.h"
#include "engine/script/control_flow.h"
#include "engine/script/input_events.h"
#include "engine/script/reader.h"
#include "engine/script/waits.h"
#include "engine/script/registration.h"
#include "engine/shell/automation.h"
#include "engine/shell/config.h"
#include "engine/shell/extension_settings.h"
#include "engine/shell/ini_file.h"
#include "engine/shell/player_actions.h"
#include "engine/shell/report.h"
#include "engine/shell/run_log.h"
#include "engine/shell/window_procedure.h"
#include "engine/storage/resources.h"
#include "engine/storage/scenario_file.h"
#include "engine/storage/system_values.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/threads.h"
#if NVQ_HAVE_GRAPHICS
#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#endif
#if NVQ_HAVE_SCENE
#include "engine/scene/message_window.h"
#include "engine/scene/screen_pictures.h"
#include "engine/scene/transitions.h"
#endif
#include "engine/shell/user_settings.h"
#if NVQ_HAVE_AUDIO
#include "engine/audio/audio_texts.h"
#include "engine/audio/cd_player.h"
#include "engine/audio/sound_device.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "platform/audio_device.h"
#endif

namespace {

platform::MainWindow* activeWindow = nullptr;
std::thread::id uiThread;
class PlayerActionRunner* activeRunner = nullptr;  // the automation, while a run is going
// Message boxes wait here for the UI thread, whichever thread reported the error.
std::mutex pendingBoxLock;
std::vector<std::string> pendingBoxes;
std::atomic<bool> stopTraced{false};
RunOptions runOptions;
std::string startScenario;
bool gVectorBlend = true;

void wakeWindow() {
  if (activeWindow) activeWindow->wake();
}

void installReportSinks() {
  ReportSinks sinks;
  sinks.traceLine = [](int level, const std::string& text) {
    writeRunLog(std::to_string(level), text);
    if (level == 2 && text == msg::Stopped) {
      stopTraced.store(true);
      wakeWindow();
    }
  };
  sinks.error = [](int code, const std::string& text) {
    writeRunLog("E", text);
    std::string utf8 = platform::sjisToUtf8(text);
    if (errorClosesProgram(code)) std::fprintf(stderr, "nvq: error %d: %s\n", code, utf8.c_str());
    if (runOptions.headless) {
      // Headless, a box never blocks: it takes the next `button` action, or else its default (OK).
      // Answered here, on the reporting thread, so that the log keeps its order.
      std::string label = activeRunner ? activeRunner->pressButton() : "";
      if (!label.empty()) writeRunLog("W", platform::utf8ToSjis("message box answered with " + label));
    } else {
      std::lock_guard guard(pendingBoxLock);
      pendingBoxes.push_back(utf8);
    }
    wakeWindow();
  };
  setReportSinks(std::move(sinks));
  // Typed text runs go to the log too, so that a run shows what the player would have read.
  gDebugReceiver.typedRun = [](const char* run) { writeRunLog("T", run); };
}

// The initialisation file: the program's base name with ".INI", found case-insensitively.
bool readInitialisation(IniFile& ini) {
  auto path = platform::resolveGamePath(gConfig.installFolder, gConfig.iniName);
  if (!path || !ini.load(*path)) {
    reportError(2, "");
    return false;
  }
  startScenario = ini.getString("GameData", "Start", "");
  if (startScenario.empty() || startScenario.size() > 31) {
    reportError(2, "");
    return false;
  }
  gConfig.packageMode = ini.getInt("Debug", "FilePack", 1) == 1;
#if NVQ_HAVE_SCENE
  gClickMarkCount = ini.getInt("GameData", "ClickMarkCount", gClickMarkCount.load());
  gClickMarkSpeed = ini.getInt("GameData", "ClickMarkSpeed", gClickMarkSpeed.load());
  gCursorAnime = ini.getInt("GameData", "CursorAnime", gCursorAnime.load());
#endif
  gVectorBlend = ini.getInt("GameData", "MMXCPU", 1) != 0;
  gTitleScenario = ini.getString("GameData", "Select", "");
  if (gTitleScenario.size() > 31) gTitleScenario.clear();
  return true;
}

void registerPackages(const IniFile& ini) {
  resetResources();
  if (!gConfig.packageMode) {
    setFolderModeNotes();
    return;
  }
  if (auto name = ini.get("GameData", "Data")) registerPackage(*name);
  for (int i = 0; i <= 254; ++i) {
    auto name = ini.get("GameData", "Data" + std::to_string(i));
    if (!name) break;
    registerPackage(*name);
  }
}

bool readExtensionSettings() {
  std::string name = "NVQEX.INI";
  auto block = readResourcePages(name, 1, false);
  if (!block) {
    reportError(1, platform::utf8ToSjis("拡張設定ファイルが見つかりません"));
    reportError(15, "ReadInit");
    return false;
  }
  foldScenarioCase(reinterpret_cast<char*>(block->bytes.data()), block->size, name);
  if (closeRequestedByError()) return false;
  gExtension = ExtensionSettings{};
  parseExtensionSettings(block->text(), gExtension);
  if (gExtension.screenSizeGiven && gExtension.screenWidth > 0 && gExtension.screenHeight > 0 &&
      gExtension.screenWidth <= 4096 && gExtension.screenHeight <= 4096) {
    gConfig.screenWidth = gExtension.screenWidth;
    gConfig.screenHeight = gExtension.screenHeight;
  }
  gConfig.gameTitle = gExtension.title;
  gRunFromCd = gExtension.canRunFromCd == 1;
  return true;
}

#if NVQ_HAVE_GRAPHICS
bool lookupImage(const char* name, void* context, int record, std::vector<uint8_t>& out) {
  auto block = readResourceBlock(name, static_cast<ResourceKind>(reinterpret_cast<intptr_t>(context)), record != 0);
  if (!block) return false;
  out.assign(block->bytes.begin(), block->bytes.begin() + static_cast<long>(block->size));
  return true;
}

void presentToWindow(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y,
                     int32_t w, int32_t h) {
  if (activeWindow) activeWindow->present(pixels, stride, width, height, x, y, w, h);
}

void setWindowFullScreen(bool on) {
  if (activeWindow) activeWindow->setFullScreen(on);
}

void setUpGraphics() {
  // MMXCPU=0 turns the vector row blend off; it is used only when the processor has it.
  initLibrary(gVectorBlend, gConfig.screenWidth, gConfig.screenHeight);
  setImageLookup(lookupImage, reinterpret_cast<void*>(intptr_t{2}), gConfig.installFolder.string());
  PresentTarget target;
  target.present = presentToWindow;
  target.setFullScreen = setWindowFullScreen;
  setPresentTarget(target);
}
#endif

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

void installShellHooks() {
  gHooks.postToMainWindow = [](uint32_t message, uintptr_t wparam, intptr_t lparam) {
    mainWindowQueue().post({message, wparam, lparam});
  };
  gHooks.sendToMainWindow = [](uint32_t message, uintptr_t wparam, intptr_t lparam) -> intptr_t {
    // A send from the UI thread itself runs the window procedure at once, as a window system does.
    if (std::this_thread::get_id() == uiThread) {
      intptr_t reply = 0;
      handleMainWindowMessage({message, wparam, lparam}, reply);
      return reply;
    }
    return mainWindowQueue().send({message, wparam, lparam}, 0);
  };
  gHooks.fullScreen = [] { return activeWindow && activeWindow->fullScreen(); };
  // The window procedure turns the pointer's clicks into input; a glide moves the window's pointer.
  gPointer.warp = [](int32_t x, int32_t y) {
    if (activeWindow) activeWindow->warpPointer(x, y);
  };
  gPointer.click = [] { mainWindowQueue().post({wm::PointerClick, 0, 0}); };
}

// Hands the user settings to the subsystems that keep them.
void applyUserSettings() {
  loadUserSettings(gExtension.registryKey, gExtension.fullScreenMode == 1 ? 1 : 0);
  const UserSettings& s = gUserSettings;
  gMsgSkip = static_cast<int32_t>(s.msgSkip);
  gEngine.messageFont = FontRecord{};
  std::snprintf(gEngine.messageFont.face.data(), gEngine.messageFont.face.size(), "%s", s.msgFont.c_str());
  gEngine.messageFont.weight = static_cast<int32_t>(s.msgWidth);
#if NVQ_HAVE_SCENE
  gMsgSpeed = static_cast<int32_t>(s.msgSpeed);
  gMsgTrans = static_cast<int32_t>(s.msgTrans);
  if (s.msgBkColorGiven) gMsgBkColor = s.msgBkColor;
  gTransitionSettings.user = s.chgMode;
#endif
}

#if NVQ_HAVE_AUDIO
// A video's frames are shown over the game picture; when it ends the game picture comes back.
void showVideoFrame(const uint8_t* bgr, int stride, int width, int height) {
  if (!activeWindow) return;
  if (bgr) {
    activeWindow->present(bgr, stride, width, height, 0, 0, width, height);
  } else {
    markDirty(nullptr);
    requestRedraw(1);
  }
}

void showCursor(bool shown) {
  if (activeWindow) activeWindow->showCursor(shown);
}

// The sound device, the codecs, the game disc and the volumes. False when start-up must fail.
bool setUpSound(const RunOptions& options) {
  if (!options.audioOut.empty() && !platform::setAudioOutputFile(options.audioOut))
    std::fprintf(stderr, "nvq: cannot write the sound output to %s\n", options.audioOut.c_str());
  if (!initSound(2, 44100, 16)) {
    reportError(15, audiomsg::DeviceInitFailed);
    return false;
  }
  if (!checkAudioCodecs()) {
    reportError(3, "");
    return false;
  }
  openGameDisc(gExtension.cdName);
  const UserSettings& s = gUserSettings;
  gSound.cdPlaySetting = s.cdPlay;
  setMusicVolume(static_cast<int>(s.bgmVol));
  setEffectVolume(static_cast<int>(s.effectVol));
  setVoiceVolume(static_cast<int>(s.talkVol));
  VideoSinks sinks;
  sinks.frame = showVideoFrame;
  sinks.showCursor = showCursor;
  setVideoSinks(sinks);
  return true;
}
#endif

// The message window of the kind MSGWND= chose; without the key a built-in one, after error 1.
void createWindowOfTheGame() {
#if NVQ_HAVE_SCENE
  if (gExtension.messageWindowKind < 0)
    reportError(1, platform::utf8ToSjis("拡張設定ファイルのウィンドウ種別定義がありません"));
  createMessageWindow(gExtension.messageWindowKind == 1);
  gMessageWindow->setBreakLists({gExtension.noLineHead, gExtension.noLineFuta, gExtension.talkStartChar});
#endif
}

// Connects the subsystems that meet only through hooks: the skinned window's buttons, the
// auto-click held while the window is hidden, and the voices of pages.
void connectSubsystems() {
  gWindowEventHooks.suspendAutoClick = suspendAutoClick;
#if NVQ_HAVE_SCENE
  gWindowEventHooks.windowButtonClick = [](int x, int y) { return messageWindowButtonClick(x, y); };
#endif
#if NVQ_HAVE_SCENE && NVQ_HAVE_AUDIO
  gVoiceHooks.play = [](const char* name, const char* playId) {
    if (getVoiceVolume() > 0) startWave(name, playId, false, getVoiceVolume(), 4);
  };
  gVoiceHooks.stop = [](const char* playId) { stopWave(playId); };
#endif
}

void registerSubsystems() {
#if NVQ_HAVE_SCENE
  createEnginePictures();
  createWindowOfTheGame();
#endif
  buildTagTable();
#if NVQ_HAVE_SCRIPT_TAGS
  registerScriptTags();
#endif
#if NVQ_HAVE_SCENE_TAGS
  registerSceneTags();
#endif
#if NVQ_HAVE_MESSAGE_TAGS
  registerMessageTags();
#endif
#if NVQ_HAVE_AUDIO_TAGS
  registerAudioTags();
#endif
  connectSubsystems();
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

  IniFile ini;
  // Start-up errors come before any window: their boxes are shown here.
  auto failStart = [] {
    showPendingBoxes();
    return exitcode::StartFailed;
  };
  if (!readInitialisation(ini)) return failStart();
  registerPackages(ini);
  if (closeRequestedByError()) return failStart();
  if (!readExtensionSettings()) return failStart();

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
  activeWindow = &window;
  uiThread = std::this_thread::get_id();
  mainWindowQueue().bindReceiver();
  mainWindowQueue().setWakeHook(wakeWindow);
  setPlayerWaitListener(wakeWindow);
#if NVQ_HAVE_GRAPHICS
  setUpGraphics();
#endif
  installShellHooks();
#if NVQ_HAVE_AUDIO
  if (!setUpSound(options)) {
    activeWindow = nullptr;
    return failStart();
  }
#endif
  registerSubsystems();
  loadSystemValues();

  resetInterpreter();
  setScenarioRef(startScenario);
  setState(code::Open, mode::Script);
  platform::EngineThread gameThread;
  if (!gameThread.start(gameThreadMain, true)) {
    reportError(15, "GAMESTART");
    activeWindow = nullptr;
    return exitcode::StartFailed;
  }
  gameThread.resume();

  PlayerActionRunner runner(std::move(actions), options.autoclick, window);
  activeRunner = &runner;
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
  activeRunner = nullptr;
  saveSystemValues();
  if (!options.headless) gUserSettings.fullScreen = window.fullScreen() ? 1 : 0;
#if NVQ_HAVE_AUDIO
  gUserSettings.cdPlay = gSound.cdPlaySetting;
  gUserSettings.bgmVol = static_cast<uint32_t>(getMusicVolume());
  gUserSettings.effectVol = static_cast<uint32_t>(getEffectVolume());
  gUserSettings.talkVol = static_cast<uint32_t>(getVoiceVolume());
  shutdownSound();
#endif
  saveUserSettings(gExtension.registryKey);
  if (!options.shotFile.empty() && !writeScreenshot(window, options.shotFile))
    std::fprintf(stderr, "nvq: no frame to write to %s\n", options.shotFile.c_str());
  if (!options.varsFile.empty()) writeVariables(options.varsFile);
  closeRunLog();
  activeWindow = nullptr;
  window.close();
  if (!ended) {
    // The game thread is stuck inside a handler; the process ends without waiting for it.
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}
