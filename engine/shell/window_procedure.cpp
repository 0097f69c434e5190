#include "engine/shell/window_procedure.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "engine/audio/cd_player.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "engine/engine.h"
#include "engine/saved_games.h"
#include "engine/scene/message_window.h"
#include "engine/audio/sound_manager.h"
#include "engine/script/control_flow.h"
#include "engine/script/frame_parts.h"
#include "engine/script/text_input.h"
#include "engine/script/input.h"
#include "engine/script/input_events.h"
#include "engine/script/interpreter.h"
#include "engine/script/pause.h"
#include "engine/script/variables.h"
#include "engine/shell/module_links.h"
#include "engine/shell/player_actions.h"
#include "engine/shell/readable_window.h"
#include "engine/shell/user_settings.h"
#include "engine/screen_capture.h"
#include "engine/shell/text_stream.h"
#include "engine/shell/shell_ui.h"
#include "engine/shell/cursors.h"
#include "platform/clock.h"
#include "platform/colour_cursors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "platform/speech.h"
#include "platform/threads.h"

namespace {

namespace vk = platform::vk;
using platform::UiDialog;
using platform::WindowEvent;

// The main window binding: the platform window the running engine is given and the thread that
// drives it, with the menus and dialogs it shows. Process-wide by nature: a process has one main
// window and one UI thread, and the graphics library's present target (process-wide like the
// library) and the queue's wake hook (a plain function pointer) reach the window without an engine.
struct MainWindowBinding {
  std::atomic<platform::MainWindow*> window{nullptr};
  std::thread::id uiThread;  // set before any other engine thread starts
  // The rest belongs to the UI thread, except the atomics, which the game thread sets.
  platform::EngineThread* gameThread = nullptr;
  std::function<bool()> modalAbort;
  platform::UiState ui;
  bool headless = false;
  bool altHeld = false, returnTakenByAlt = false, ctrlHeld = false;
  std::string readAloudWhy;  // why reading aloud could not be turned on (the menu item's tooltip)
  std::atomic<int> menuMode{1};
  std::atomic<bool> menuItemsEnabled{true};
  std::atomic<bool> systemItemsEnabled{true};  // screen switch, capture, version, help
  bool autoForward = false;
  int32_t readableFactor = static_cast<int32_t>(kDefaultReadableFactor);  // the readable window's, when it is off
  uint32_t autoForwardSince = 0;  // engine clock when the current page wait was first seen; 0 none
  std::unique_ptr<platform::ColourCursors> cursors;
  // The script's display switches posted and not yet carried out, and the last one asked for.
  std::atomic<int> displaySwitchesPending{0};
  std::atomic<bool> displaySwitchAsked{false};
  // A termination signal came (the session ends): every dialog gives up and the run ends.
  std::atomic<bool> terminationAsked{false};
};
MainWindowBinding binding;

std::string utf8(const char* sjisOrAscii) { return platform::sjisToUtf8(sjisOrAscii); }

// The pause handshake: the game thread stops at a safe point and stays suspended while the UI
// thread changes what it uses. `waitMs` bounds the wait for its answer.
class GamePause {
 public:
  explicit GamePause(uint32_t waitMs) {
    pauseGameThread(waitMs);
    if (binding.gameThread && binding.gameThread->running()) {
      binding.gameThread->suspend();
      suspended_ = true;
    }
  }
  ~GamePause() {
    setPauseRequest(0);
    if (suspended_) binding.gameThread->resume();
  }
  GamePause(const GamePause&) = delete;
  GamePause& operator=(const GamePause&) = delete;

 private:
  bool suspended_ = false;
};

bool fullScreenNow() {
  platform::MainWindow* w = mainWindow();
  return w && w->fullScreen();
}

void noteInLog(const std::string& textUtf8) { engine().runLog.write("W", platform::utf8ToSjis(textUtf8)); }

// The menu bar's items as the engine's state allows them now.
void refreshMenuItems() {
  platform::UiState& ui = binding.ui;
  bool allowed = binding.menuItemsEnabled.load() && saveLoadAllowed(getMode(), binding.menuMode.load());
  for (uint32_t command : {menucmd::Save, menucmd::Load, menucmd::QuickSave, menucmd::QuickLoad})
    if (auto* item = findCommand(ui.menuBar, command)) item->enabled = allowed;
  if (auto* item = findCommand(ui.menuBar, menucmd::ReturnToTitle))
    item->enabled = !engine().controlFlow.titleScenario.empty() && getMode() == mode::Script;
  const bool systemItems = binding.systemItemsEnabled.load();
  for (uint32_t command : {menucmd::SwitchDisplay, menucmd::CaptureScreen, menucmd::Version, menucmd::KeyReference})
    if (auto* item = findCommand(ui.menuBar, command)) item->enabled = systemItems;
  // A module's menu always carries the help document's item: it is greyed without a document.
  if (auto* item = findCommand(ui.menuBar, menucmd::Help)) item->enabled = systemItems && !engine().extension.help.empty();
  if (auto* item = findCommand(ui.menuBar, menucmd::AutoForward)) item->checked = binding.autoForward;
  if (auto* item = findCommand(ui.menuBar, menucmd::ReadAloud)) {
    item->checked = engine().pageReader.on();
    item->enabled = binding.readAloudWhy.empty() && engine().pageReader.canRead();
    item->tooltip = item->enabled ? "" : "読み上げできません: " + binding.readAloudWhy;
  }
  if (auto* item = findCommand(ui.menuBar, menucmd::SafeFlashes)) item->checked = engine().config.safeFlashes.load();
  if (auto* item = findCommand(ui.menuBar, menucmd::ReadableWindow))
    item->checked = engine().messageSettings.readableWindow.load() != 0;
  if (auto* item = findCommand(ui.menuBar, menucmd::SkipAllText)) item->checked = engine().waits.msgSkip.load() != 0;
  if (auto* item = findCommand(ui.menuBar, menucmd::SwitchDisplay))
    item->label = fullScreenNow() ? "画面切り替え (ウィンドウ)" : "画面切り替え (全画面)";
  ui.menuBarShown = !fullScreenNow() && !ui.menuBar.empty();
  if (!fullScreenNow()) ui.menuStripShown = false;
}

// The small indicator while the text is skipped or forwarded by itself. A click that shows the
// rest of a page at once sets the page's skip flag too, but that is no skipping.
void refreshIndicator() {
  InputFlags flags = engine().input.flags();
  bool skipping = flags.skipMode != 0 || flags.skipKey != 0;
  binding.ui.indicator = skipping ? "SKIP >>" : binding.autoForward ? "AUTO >" : "";
}

void raiseClick() {
  engine().input.change(
      [](InputFlags& f, void*) {
        f.click = 1;
        f.screenClick = 1;
      },
      nullptr);
}

// Auto-forward: a finished page turns by itself after a delay that grows with its length and
// follows the message speed.
void autoForwardTick() {
  bool atPage = binding.autoForward && getMode() == mode::Script && getCommandCode() == code::P &&
                engine().input.playerIsWaiting();
  if (!atPage) {
    binding.autoForwardSince = 0;
    return;
  }
  uint32_t now = platform::nowMs();
  if (binding.autoForwardSince == 0) {
    binding.autoForwardSince = now | 1;
    return;
  }
  // The page is complete while the game waits at its end: the game thread leaves it alone.
  size_t length = engine().messageWindow ? engine().messageWindow->pageText().size() : 0;
  if (now - binding.autoForwardSince >= autoForwardDelayMs(length, engine().messageSettings.msgSpeed.load())) {
    binding.autoForwardSince = 0;
    raiseClick();
  }
}

// The page the message window holds, as plain text on the clipboard (Ctrl+C, the menu).
void copyPage() {
  std::string page;
  {
    GamePause pause(1000);
    if (engine().messageWindow) page = plainPageText(engine().messageWindow->pageText());
  }
  if (!platform::setClipboardText(platform::sjisToUtf8(page))) noteInLog("copy: no clipboard");
}

void toggleReadAloud() {
  PageReader& reader = engine().pageReader;
  std::string why;
  if (reader.setOn(!reader.on(), why)) binding.readAloudWhy.clear();
  else binding.readAloudWhy = why;
  GamePause pause(1000);  // the game thread writes the user settings when a module screen saves
  engine().userSettings.readAloud = reader.on() ? 1 : 0;
}

// The photosensitivity-safe mode, kept in the user settings.
void toggleSafeFlashes() {
  bool on = !engine().config.safeFlashes.load();
  {
    GamePause pause(1000);
    engine().config.safeFlashes = on;
    engine().userSettings.safeFlashes = on ? 1 : 0;
  }
  noteInLog(on ? "safe flashes on" : "safe flashes off");
}

// The readable window, kept in the user settings; turned on again with the factor it had.
void toggleReadableWindow() {
  MessageSettings& settings = engine().messageSettings;
  int32_t factor = settings.readableWindow.load();
  if (factor != 0) binding.readableFactor = factor;
  bool on = factor == 0;
  {
    GamePause pause(1000);
    settings.readableWindow = on ? binding.readableFactor : 0;
    engine().userSettings.readableWindow = static_cast<uint32_t>(settings.readableWindow.load());
    // The window is drawn again solid or as before, at the end of the game thread's step.
    engine().state.redrawRequest.store(1);
    if (platform::MainWindow* window = mainWindow()) window->setMagnifiedArea(readableWindowArea());
  }
  noteInLog(on ? "readable window on" : "readable window off");
}

void toggleAutoForward() {
  binding.autoForward = !binding.autoForward;
  binding.autoForwardSince = 0;
}

void setSkipMode() {
  engine().input.change([](InputFlags& f, void*) { f.skipMode = 1; }, nullptr);
}

// The display after a switch, in the run log: full screen, or the window's size and whether it
// sits centred on its display.
void noteDisplay(platform::MainWindow& w) {
  int x = 0, y = 0, width = 0, height = 0, displayW = 0, displayH = 0;
  if (w.fullScreen() || !w.windowGeometry(x, y, width, height, displayW, displayH)) {
    engine().runLog.write("D", w.fullScreen() ? "full screen" : "window");
    return;
  }
  bool centred = std::abs(x - (displayW - width) / 2) <= 1 && std::abs(y - (displayH - height) / 2) <= 1;
  engine().runLog.write("D", "window " + std::to_string(width) + "x" + std::to_string(height) +
                                 (centred ? " centred" : " at " + std::to_string(x) + "," + std::to_string(y)));
}

// The input method's composition window: after the page's text on the text line, one cell of
// (font size - 2) / 2 per byte, as the message window lays out a one-byte character.
void placeComposition() {
  platform::MainWindow* w = mainWindow();
  if (!w || !engine().messageWindow) return;
  const MessageWindow& window = *engine().messageWindow;
  size_t bytes = window.pageText().size();
  if (bytes > 0 && window.pageText().back() == '_') --bytes;
  int32_t cell = (window.fontSize() - 2) / 2;
  BlitRect text = window.textRect();
  w->setTextInputSpot(text.x + static_cast<int32_t>(bytes) * cell, text.y, window.fontSize() - 2);
}

void askReturnToTitle() {
  GamePause pause(1000);
  if (runModalDialog(yesNoDialog("確認", "タイトルに戻りますか？")) != kAnswerNo) returnToTitle();
  requestRedraw(1);
}

void captureScreenWithDialog() {
  GamePause pause(1000);
  UiDialog dialog = saveFileDialog(engine().config.installFolder);
  if (runModalDialog(dialog) != kAnswerOk) return;
  std::string name = chosenCaptureName(binding.ui.dialog ? *binding.ui.dialog : dialog);
  binding.ui.dialog.reset();
  if (name.empty()) {
    noteInLog("screen capture: the name must stay inside the game folder");
    return;
  }
  // A failed write shows the disk-write message itself.
  captureScreen(engine(), engine().config.installFolder / name);
  requestRedraw(1);
}

void openHelpDocument() {
  const std::string& help = engine().extension.help;
  if (help.empty()) return;
  auto path = platform::resolveGamePath(engine().config.installFolder, help);
  if (!path) {
    noteInLog("help document " + utf8(help.c_str()) + " is missing");
    return;
  }
  if (!platform::startProcess({"xdg-open", path->string()})) noteInLog("help document: xdg-open could not start");
}


void showVersion() {
  GamePause pause(1000);
  runModalDialog(versionDialog(versionText()));
  requestRedraw(1);
}

void showKeyReference() {
  GamePause pause(1000);
  UiDialog dialog = versionDialog(keyReferenceText());
  dialog.caption = "操作方法";
  runModalDialog(dialog);
  requestRedraw(1);
}

// The rename dialog of VALCHGDLG: the block is the main window's to free.
void renameDialogFor(uintptr_t maxLength, intptr_t blockPointer) {
  std::unique_ptr<char[]> block(reinterpret_cast<char*>(blockPointer));
  if (!block) return;
  GamePause pause(5000);
  RenameRequest request = parseRenameBlock(block.get(), kRenameBlockSize);
  std::string current[2];
  for (int i = 0; i < 2; ++i) {
    char value[256] = {};
    getVariable(request.variables[i].c_str(), value);
    current[i] = utf8(value);
  }
  const auto& layout = engine().module.renameLayout;
  UiDialog dialog = renameDialog(request, current, maxLength > 0 && maxLength < 256 ? maxLength : 11,
                                 layout ? &*layout : nullptr);
  for (std::string& label : dialog.fieldLabels) label = utf8(label.c_str());
  if (runModalDialog(dialog) == kAnswerOk && binding.ui.dialog) {
    const UiDialog& answered = *binding.ui.dialog;
    for (int i = 0; i < 2; ++i) {
      // At most 11 bytes each, as the variables have always held them.
      std::string value = platform::utf8ToSjis(answered.fields[static_cast<size_t>(i)]);
      cutToLength(value, 11);
      setStringVariable(request.variables[i].c_str(), value.c_str());
    }
  }
  binding.ui.dialog.reset();
  // The tag has gone on by itself (it does not wait for the dialog): its command code stays.
  markDirty(nullptr);
  requestRedraw(1);
}

// `forModuleScreen`: the module's load screen asked for it, and its wait ends with the game it
// loads (told to the automation while the game thread still stands).
void loadSlotPaused(uint16_t slot, bool forModuleScreen = false) {
  GamePause pause(1000);
  loadGame(engine(), slot);
  if (PlayerActionRunner* runner = engine().run.runner.load(); runner && forModuleScreen) runner->loadDone();
}

void saveSlotPaused(uint16_t slot) {
  GamePause pause(1000);
  bool systemValuesWritten = false;
  if (saveGame(engine(), slot, &systemValuesWritten) && systemValuesWritten)
    engine().userSettings.save(engine().extension.registryKey, engine().config.installFolder);
}

// The slot menu at the pointer: each slot with its date and scene title, or the empty mark.
void showSlotPopup(bool forLoad, bool withCancel) {
  platform::UiMenu popup;
  for (const SlotMenuItem& slot : buildSlotMenu(engine(), forLoad, withCancel)) {
    platform::UiMenuItem item;
    uint32_t base = forLoad ? kLoadMenuItemBase : kSaveMenuItemBase;
    item.label = slot.id == 0 ? utf8(slot.label.c_str())
                              : "スロット" + std::string(slot.id - base < 10 ? "0" : "") + std::to_string(slot.id - base) +
                                    " " + utf8(slot.label.c_str());
    item.command = slot.id;
    item.enabled = slot.enabled;
    popup.items.push_back(item);
  }
  binding.ui.popup = std::move(popup);
}

}  // namespace

std::string versionText() {
  std::string text = "Quillon2 with tarn2\r\n  Version " NVQ_VERSION_TEXT "\r\n  nvq: a portable visual novel engine\r\n\r\n";
  const Config& config = engine().config;
  for (int note : {0, 2, 1, 3}) text += utf8(config.packageNotes[static_cast<size_t>(note)].c_str()) + "\r\n";
  // The extension module's report of the machine (processor, system, memory), when one is loaded.
  if (std::string report = moduleSystemReport(); !report.empty()) text += "\r\n" + utf8(report.c_str());
  return text;
}

void setMainWindow(platform::MainWindow* mainWindow) {
  binding.uiThread = std::this_thread::get_id();
  binding.window.store(mainWindow);
}

platform::MainWindow* mainWindow() { return binding.window.load(); }
bool onUiThread() { return std::this_thread::get_id() == binding.uiThread; }

void wakeMainWindow() {
  if (platform::MainWindow* w = binding.window.load()) w->wake();
}

void setGameThread(platform::EngineThread* thread) { binding.gameThread = thread; }
void setModalAbort(std::function<bool()> abort) { binding.modalAbort = std::move(abort); }
platform::UiState& shellUi() { return binding.ui; }

void prepareShellUi(bool headless) {
  binding.headless = headless;
  binding.ui = platform::UiState{};
  bool hasHelp = !engine().extension.help.empty();
  // A game's module brings its menu bar; the engine's own items it lacks follow it.
  const auto& moduleMenus = engine().module.menuBar;
  binding.ui.menuBar = moduleMenus ? moduleMenuBar(*moduleMenus, hasHelp) : defaultMenuBar(hasHelp);
  binding.menuMode.store(engine().system.menuMode.load());
  binding.menuItemsEnabled.store(true);
  binding.systemItemsEnabled.store(true);
  binding.autoForward = false;
  binding.autoForwardSince = 0;
  binding.altHeld = binding.returnTakenByAlt = false;
  // A build without speech support says so on the greyed item from the start, not only once the
  // player has tried to turn reading on.
  binding.readAloudWhy.clear();
  if (!platform::speechInBuild()) platform::Speech().open(binding.readAloudWhy);
  if (int32_t factor = engine().messageSettings.readableWindow.load(); factor > 0) binding.readableFactor = factor;
  refreshMenuItems();
}

bool terminationAsked() { return binding.terminationAsked.load(); }

int shellMenuMode() { return binding.menuMode.load(); }
void setShellMenuMode(int mode) { binding.menuMode.store(mode); }
bool setShellMenuItemsEnabled(bool enabled) {
  binding.menuItemsEnabled.store(enabled);
  return true;
}
void setShellSystemItemsEnabled(bool enabled) { binding.systemItemsEnabled.store(enabled); }

int runModalDialog(UiDialog dialog) {
  platform::UiState& ui = binding.ui;
  static uint32_t serial = 0;
  dialog.serial = ++serial;
  ui.dialog = std::move(dialog);
  PlayerActionRunner* runner = engine().run.runner.load();
  platform::MainWindow* window = mainWindow();
  while (!ui.dialog->answered) {
    if (runner && runner->tickModal(*ui.dialog)) break;  // `quit`
    if (ui.dialog->answered) break;
    // Headless, a dialog never blocks: without a `button` for it, its focused button answers.
    if (binding.headless || !window) {
      pressDialogButton(*ui.dialog, ui.dialog->buttons[static_cast<size_t>(ui.dialog->focus)].result);
      if (!ui.dialog->answered) break;  // a rule refused the default: the dialog gives up
      noteInLog("dialog " + ui.dialog->caption + " answered with " +
                plainLabel(ui.dialog->buttons[static_cast<size_t>(ui.dialog->focus)].label));
      break;
    }
    window->pumpEvents(50, [](const WindowEvent& event) {
      if (event.type == WindowEvent::Quit) binding.terminationAsked.store(true);
    });
    if (binding.terminationAsked.load()) break;
    // A button pressed in the overlay counts only where the dialog's rules allow it.
    if (ui.dialog->pressed >= 0) {
      pressDialogButton(*ui.dialog, ui.dialog->pressed);
      ui.dialog->pressed = -1;
    }
    if (binding.modalAbort && binding.modalAbort()) break;
  }
  int result = ui.dialog->answered ? ui.dialog->result : kAnswerCancel;
  // The answered dialog stays readable (its fields) until the caller resets it or the next opens.
  ui.dialog->answered = true;
  if (result == kAnswerCancel || ui.dialog->kind == UiDialog::YesNo || ui.dialog->kind == UiDialog::Version ||
      ui.dialog->kind == UiDialog::Message)
    ui.dialog.reset();
  return result;
}

void confirmExit() {
  // During a click pause the close request only brings the message window back (the game
  // thread stands still while the mode changes what it draws).
  if (getMode() == mode::WindowHidden) {
    GamePause pause(1000);
    setMode(mode::Script);
    return;
  }
  trace(TraceLevel::Error, "%s", platform::utf8ToSjis("終了予約").c_str());
  GamePause pause(102);
  if (runModalDialog(yesNoDialog("終了確認", "終了しますか？")) == kAnswerYes) engine().mainWindowQueue.post({wm::EndRequest, 0, 0});
  requestRedraw(1);
}

namespace {

// Both switches, the player's (kept in the user settings) and the script's. The update region is
// the game thread's: it is marked while that thread stands still.
void changeDisplay(bool fullScreen, bool playersChoice) {
  platform::MainWindow* w = binding.window.load();
  if (!w || w->fullScreen() == fullScreen) return;
  {
    GamePause pause(5000);
    w->setFullScreen(fullScreen);
    // Back in a window: the picture at its size again, with the menu bar above it, centred.
    refreshMenuItems();
    if (!fullScreen) w->layOut();
    w->raise();
    if (getMode() == mode::Script) engine().textWindow->redrawFrame(framePart::Window);
    if (playersChoice) engine().userSettings.fullScreen = fullScreen ? 1 : 0;
    markDirty(nullptr);
  }
  noteDisplay(*w);
  requestRedraw(1);
}

}  // namespace

void switchDisplay(bool fullScreen) { changeDisplay(fullScreen, true); }

void requestDisplaySwitch(bool fullScreen) {
  if (onUiThread()) {
    changeDisplay(fullScreen, false);
    return;
  }
  binding.displaySwitchAsked.store(fullScreen);
  binding.displaySwitchesPending.fetch_add(1);
  engine().mainWindowQueue.post({wm::DisplaySwitch, fullScreen ? 1u : 0u, 0});
}

bool displayFullScreen() {
  if (binding.displaySwitchesPending.load() > 0) return binding.displaySwitchAsked.load();
  platform::MainWindow* w = binding.window.load();
  return w && w->fullScreen();
}

void quickSaveFromUi() {
  if (binding.menuMode.load() != 1) return;
  {
    GamePause pause(1000);
    bool systemValuesWritten = false;
    if (saveGame(engine(), kQuickSaveSlot, &systemValuesWritten) && systemValuesWritten)
      engine().userSettings.save(engine().extension.registryKey, engine().config.installFolder);
  }
  // The chime ends by itself; the original held the UI for its second.
  if (getEffectVolume() != 0) startWave("SE99.WAV", "QUICKSAVE", false, getEffectVolume(), resourceKind::Sound);
}

void quickLoadFromUi() {
  if (binding.menuMode.load() != 1) return;
  if (!platform::findEntryNoCase(engine().config.installFolder, slotFileName(kQuickSaveSlot))) return;
  GamePause pause(1000);
  if (runModalDialog(yesNoDialog("ロード確認", "クイックロードしますか？")) != kAnswerNo) loadGame(engine(), kQuickSaveSlot);
}

void systemMenuFromUi() {
  // No module screen for it: the menu bar's system menu drops down instead.
  engine().input.clear();
  if (binding.ui.menuBar.empty()) return;
  binding.ui.menuToOpen = binding.ui.menuBar.front().title;
  if (fullScreenNow()) binding.ui.menuStripShown = true;
}

void checkForMemoryTools() {
  const std::string tool = moduleFoundMemoryTool();
  if (tool.empty()) return;
  const std::string name = platform::utf8ToSjis(tool);
  // Debug mode is the scenario writer's: a tool found there is only noted.
  if (engine().config.debugMode.load()) {
    trace(TraceLevel::Warning, "memory editor %s is running (debug mode: the game goes on)", name.c_str());
    return;
  }
  trace(TraceLevel::Error, "memory editor %s is running: the game ends", name.c_str());
  reportError(errorCode::Notice,
              platform::utf8ToSjis("メモリを書き換えるツール（" + tool + "）が動いているため、ゲームを終了します。"));
  engine().mainWindowQueue.post({wm::EndRequest, 0, 0});
}

void runMenuCommand(uint32_t command) {
  switch (command) {
    case menucmd::Skip: setSkipMode(); break;
    case menucmd::SwitchDisplay: switchDisplay(!fullScreenNow()); break;
    case menucmd::ReturnToTitle: askReturnToTitle(); break;
    case menucmd::Exit: confirmExit(); break;
    case menucmd::Version: showVersion(); break;
    case menucmd::CaptureScreen: captureScreenWithDialog(); break;
    case menucmd::Help: openHelpDocument(); break;
    case menucmd::KeyReference: showKeyReference(); break;
    case menucmd::Save:
    case menucmd::Load:
      // A game's module brings its save and load screens; the engine's own menu offers the slot
      // menu instead.
      if (!saveLoadAllowed(getMode(), binding.menuMode.load())) break;
      if (engine().module.link != nullptr) {
        GamePause pause(1000);
        setMode(command == menucmd::Load ? mode::LoadScreen : mode::SaveScreen);
        break;
      }
      showSlotPopup(command == menucmd::Load, false);
      break;
    case menucmd::QuickSave: quickSaveFromUi(); break;
    case menucmd::QuickLoad: quickLoadFromUi(); break;
    case menucmd::AutoForward: toggleAutoForward(); break;
    case menucmd::CopyPage: copyPage(); break;
    case menucmd::ReadAloud: toggleReadAloud(); break;
    case menucmd::SafeFlashes: toggleSafeFlashes(); break;
    case menucmd::ReadableWindow: toggleReadableWindow(); break;
    case menucmd::SkipAllText: {
      int32_t all = engine().waits.msgSkip.load() != 0 ? 0 : 1;
      engine().waits.msgSkip.store(all);
      engine().userSettings.msgSkip = static_cast<uint32_t>(all);
      break;
    }
    default:
      if (command > kLoadMenuItemBase && command <= kLoadMenuItemBase + kSlotMenuSlots)
        loadSlotPaused(static_cast<uint16_t>(command - kLoadMenuItemBase));
      else if (command > kSaveMenuItemBase && command <= kSaveMenuItemBase + kSlotMenuSlots)
        saveSlotPaused(static_cast<uint16_t>(command - kSaveMenuItemBase));
      break;
  }
  refreshMenuItems();
}

bool chooseMenuItem(const std::string& label, std::string& note) {
  refreshMenuItems();
  platform::UiState& ui = binding.ui;
  // An open popup takes the choice first: an item by its text or by its beginning ("スロット03").
  if (ui.popup) {
    for (const platform::UiMenuItem& item : ui.popup->items) {
      if (item.label != label && item.label.rfind(label + " ", 0) != 0) continue;
      if (!item.enabled) {
        note = "menu item " + label + " is greyed";
        return false;
      }
      uint32_t command = item.command;
      ui.popup.reset();
      runMenuCommand(command);
      return true;
    }
  }
  if (const platform::UiMenu* menu = findMenu(ui.menuBar, label)) {
    if (menu->command != 0) {
      // A command on the bar itself.
      if (!menu->enabled) {
        note = "menu item " + label + " is greyed";
        return false;
      }
      ui.closeMenus = true;
      runMenuCommand(menu->command);
      return true;
    }
    ui.menuToOpen = menu->title;
    if (fullScreenNow()) ui.menuStripShown = true;
    return true;
  }
  platform::UiMenuItem* item = findMenuItem(ui.menuBar, label);
  if (!item) {
    note = "no menu item " + label;
    return false;
  }
  if (!item->enabled) {
    note = "menu item " + label + " is greyed";
    return false;
  }
  ui.menuToOpen.clear();
  ui.closeMenus = true;
  runMenuCommand(item->command);
  return true;
}

void buildGameCursors(bool partsCursor) {
  binding.cursors.reset();
  if (!partsCursor || binding.headless || !engine().messageWindow) return;
  bool skinned = engine().messageWindow->isSkinned();
  if (!engine().pictures.PartsSheet.valid()) loadPartsSheet(skinned);
  std::vector<platform::CursorPixels> images;
  for (CursorImage& cursor : buildCursors(engine().pictures.PartsSheet, skinned))
    images.push_back({CursorImage::kSize, CursorImage::kSize, std::move(cursor.bgra), cursor.hotX, cursor.hotY});
  auto cursors = std::make_unique<platform::ColourCursors>();
  if (cursors->create(images)) binding.cursors = std::move(cursors);
}

void releaseGameCursors() { binding.cursors.reset(); }

void serveShellUi() {
  platform::UiState& ui = binding.ui;
  // The cursor of row 0 follows the message window's animation frame.
  if (binding.cursors && engine().messageWindow) binding.cursors->show(static_cast<size_t>(std::max(engine().messageWindow->cursorFrame(), 0)));
  std::vector<uint32_t> chosen;
  chosen.swap(ui.chosenCommands);
  for (uint32_t command : chosen) runMenuCommand(command);
  autoForwardTick();
  refreshMenuItems();
  refreshIndicator();
}

void hideMessageWindowFromUi(const WindowEvent& release) {
  GamePause pause(1000);
  applyWindowEvent(release);
}

bool handleWindowEvent(const WindowEvent& event) {
  // A right click (Escape, the Menu key) in the script may hide the message window, which changes
  // what the game thread draws: it happens while the game thread stands still.
  bool rightClick = (event.type == WindowEvent::MouseUp && event.button == 2) ||
                    (event.type == WindowEvent::KeyUp && (event.key == vk::Escape || event.key == vk::Apps));
  if (rightClick && getMode() == mode::Script) {
    hideMessageWindowFromUi(event);
    return false;
  }
  switch (event.type) {
    case WindowEvent::CloseRequest:
      // Posted, as the window system posts its close message: the confirmation's dialog then
      // runs from the UI thread's loop, not from inside the event dispatch.
      engine().mainWindowQueue.post({wm::Close, 0, 0});
      return false;
    case WindowEvent::Quit:
      binding.terminationAsked.store(true);
      return true;
    case WindowEvent::KeyDown:
      if (event.key == vk::Menu) binding.altHeld = true;
      if (event.key == vk::Control) binding.ctrlHeld = true;
      if (event.key == vk::Return && binding.altHeld) {
        // Alt+Enter switches the display; its Return is not a key press for the game.
        binding.returnTakenByAlt = true;
        if (!event.repeat) switchDisplay(!fullScreenNow());
        return false;
      }
      break;
    case WindowEvent::KeyUp:
      if (event.key == vk::Menu) binding.altHeld = false;
      if (event.key == vk::Control) binding.ctrlHeld = false;
      if (event.key == vk::Return && binding.returnTakenByAlt) {
        binding.returnTakenByAlt = false;
        return false;
      }
      // The A key is the auto-forward switch, except while the script takes typed text.
      if (event.key == 'A' && !binding.altHeld && getCommandCode() != code::Inputting) toggleAutoForward();
      // Ctrl+C copies the page; V reads pages aloud (not while the script takes typed text).
      if (event.key == 'C' && binding.ctrlHeld) copyPage();
      if (event.key == 'V' && !binding.altHeld && !binding.ctrlHeld && getCommandCode() != code::Inputting) toggleReadAloud();
      break;
    case WindowEvent::FocusLost:
      binding.altHeld = false;
      binding.ctrlHeld = false;
      checkForMemoryTools();
      break;
    case WindowEvent::FocusGained:
      checkForMemoryTools();
      break;
    case WindowEvent::TextEditing:
      placeComposition();
      break;
    case WindowEvent::MouseMove:
    case WindowEvent::MouseDown:
    case WindowEvent::MouseUp:
      engine().input.setPointerPosition(event.x, event.y);
      // A choice highlights the row under the pointer: let a waiting choice see the move at once.
      if (event.type == WindowEvent::MouseMove) {
        engine().input.wakeWaiters();
        // Full screen: the menu strip comes at the top edge and goes below it.
        if (fullScreenNow() && binding.menuMode.load() != 0) {
          if (event.y == 0) binding.ui.menuStripShown = true;
          else if (event.y > 24) binding.ui.menuStripShown = false;
        }
      }
      break;
    default:
      break;
  }
  applyWindowEvent(event);
  return false;
}

bool handleMainWindowMessage(const platform::Message& message, intptr_t& reply) {
  reply = 0;
  switch (message.id) {
    case wm::EndRequest:
      return true;
    case wm::Close:
      confirmExit();
      return false;
    case wm::Command:
      runMenuCommand(static_cast<uint32_t>(message.wparam));
      return false;
    case wm::SystemMenu:
      // 1: the slot menu for loading, with its cancel entry in menu mode 2.
      if (message.wparam == 1) showSlotPopup(true, binding.menuMode.load() == 2);
      return false;
    case wm::DisplaySwitch:
      changeDisplay(message.wparam != 0, false);
      binding.displaySwitchesPending.fetch_sub(1);
      return false;
    case wm::WindowLayout:
      if (platform::MainWindow* w = binding.window.load(); w && !w->fullScreen())
        w->layOut();
      return false;
    case wm::LoadSlot:
      loadSlotPaused(static_cast<uint16_t>(message.wparam), true);
      return false;
    case wm::YesNoQuestion: {
      const auto* question = reinterpret_cast<const YesNoQuestion*>(message.lparam);
      reply = question != nullptr && runModalDialog(yesNoDialog(question->caption, question->text)) == kAnswerYes;
      return false;
    }
    case wm::VersionDialog:
      showVersion();
      return false;
    case wm::ValueDialog:
      renameDialogFor(message.wparam, message.lparam);
      return false;
    case wm::PointerClick: {
      WindowEvent event;
      engine().input.pointerPosition(event.x, event.y);
      event.button = 1;
      event.type = WindowEvent::MouseDown;
      handleWindowEvent(event);
      event.type = WindowEvent::MouseUp;
      handleWindowEvent(event);
      return false;
    }
    case wm::PointerWarp:
      if (platform::MainWindow* w = binding.window.load())
        w->warpPointer(static_cast<int32_t>(message.wparam), static_cast<int32_t>(message.lparam));
      return false;
    case wm::CaptionChanged:
      if (platform::MainWindow* w = binding.window.load()) {
        std::string caption = engine().system.caption(engine().config.gameTitle);
        w->setTitle(platform::sjisToUtf8(caption));
        engine().runLog.write("C", caption);
      }
      return false;
    case wm::CdControl:
      reply = cdControl(message.wparam, message.lparam);
      return false;
    case wm::MediaControl:
      reply = videoControl(message.wparam, message.lparam);
      return false;
    case wm::MciNotify:
      onMciNotify(message.wparam, message.lparam);
      return false;
    default:
      return false;
  }
}
