// Performs the automated player actions whenever the game waits for the player. UI thread.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "engine/shell/automation.h"
#include "platform/debug_window.h"
#include "platform/main_window.h"
#include "platform/ui_state.h"

class PlayerActionRunner {
 public:
  PlayerActionRunner(std::vector<PlayerAction> actions, bool autoclick, platform::MainWindow& window)
      : actions_(std::move(actions)), autoclick_(autoclick), window_(window) {}

  // Debug mode in a window: `tools` actions work this window (null: they are noted and dropped).
  void driveTools(platform::DebugWindow* tools) { tools_ = tools; }
  // The script has stopped (the tools stay open after an error): the actions left no longer wait
  // for the player to be asked; a `wait` still waits for the game's next wait after its time.
  void goOnWithoutWaits() { withoutWaits_ = true; }
  // Performs what is due; returns true when a `quit` action asks to end the run.
  bool tick();
  // A message box or dialog is open (headless: it never blocks): takes the next action when it is
  // a `button`, and gives its label; empty when the box keeps its default button. Any thread.
  std::string pressButton();
  // UI thread, while `dialog` is open: performs the next action when it belongs to a dialog
  // (`button`, `text`, `screen`, `shot`, `wait`); true when a `quit` asks to end the run.
  bool tickModal(platform::UiDialog& dialog);
  // A load was asked of the UI thread (the module's load screen posts it): no action is taken
  // until it has run, so that the next one goes to the loaded game and not to the screen that
  // asked. Any thread.
  void loadRequested() { loadPending_.store(true); }
  // The load has run, the game thread still paused: the wait of the screen that asked is gone
  // with it, and the next action goes to the first wait of the loaded game.
  void loadDone();

 private:
  std::vector<PlayerAction> actions_;
  // The next action. Atomic, not locked: a box is answered on whichever thread reports it, and
  // that thread may hold the report lock that the UI thread's actions also take.
  std::atomic<size_t> next_{0};
  bool autoclick_ = false;
  platform::MainWindow& window_;
  platform::DebugWindow* tools_ = nullptr;
  bool withoutWaits_ = false;
  bool waiting_ = false;
  bool quitRequested_ = false;  // a `quit` taken by a dialog ends the run once it has closed
  uint32_t waitUntil_ = 0;
  // After a `wait`, the next action goes to a wait that the game entered once the time had run
  // out: a game thread that was kept from running meanwhile (a loaded machine) first catches up
  // with what the time did by itself, such as a page that turns on its own.
  bool afterWait_ = false;
  uint64_t waitsAtWaitEnd_ = 0;
  // An automatic click that led nowhere (a choice clicked beside its rows, a text input) is not
  // repeated at once: the game would be clicked as fast as the two threads can answer each other.
  uint32_t piecesAtAutoClick_ = 0;
  uint64_t autoClickWallMs_ = 0;
  std::vector<int> held_;  // keys pressed with `key+` and not yet released
  std::atomic<bool> loadPending_{false};

  void perform(const PlayerAction& action);
  void movePointer(int x, int y);
  void click(int button, const PlayerAction* at);
  void key(int key, bool down, bool up);
  bool waitingForTime();
  bool gameCaughtUp();
};

// Writes the window's last presented frame as a PNG file; false when there is no frame.
bool writeScreenshot(platform::MainWindow& window, const std::string& path);
