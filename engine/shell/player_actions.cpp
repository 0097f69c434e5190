#include "engine/shell/player_actions.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/saved_games.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/pause.h"
#include "engine/shell/window_procedure.h"
#include "platform/clock.h"
#include "engine/shell/shell_ui.h"
#include "platform/sjis.h"

namespace {

using platform::WindowEvent;

void send(const WindowEvent& event) { handleWindowEvent(event); }

}  // namespace

bool writeScreenshot(platform::MainWindow& window, const std::string& path) {
  std::vector<uint8_t> bgr;
  int width = 0, height = 0;
  window.presentedFrame(bgr, width, height);
  if (width <= 0 || height <= 0) return false;
  return platform::writePng(path, bgr.data(), width, height);
}

void PlayerActionRunner::movePointer(int x, int y) {
  WindowEvent event;
  event.type = WindowEvent::MouseMove;
  event.x = x;
  event.y = y;
  window_.warpPointer(x, y);
  send(event);
}

void PlayerActionRunner::click(int button, const PlayerAction* at) {
  if (at && at->hasPosition) movePointer(at->x, at->y);
  WindowEvent event;
  engine().input.pointerPosition(event.x, event.y);
  event.button = button;
  event.type = WindowEvent::MouseDown;
  send(event);
  event.type = WindowEvent::MouseUp;
  send(event);
}

void PlayerActionRunner::key(int code, bool down, bool up) {
  WindowEvent event;
  event.key = code;
  if (down) {
    event.type = WindowEvent::KeyDown;
    send(event);
  }
  if (up) {
    event.type = WindowEvent::KeyUp;
    send(event);
  }
}

void PlayerActionRunner::perform(const PlayerAction& action) {
  switch (action.kind) {
    case PlayerAction::Click: click(1, &action); break;
    case PlayerAction::RightClick: click(2, &action); break;
    case PlayerAction::Key: key(action.key, true, true); break;
    case PlayerAction::KeyDown:
      key(action.key, true, false);
      if (std::find(held_.begin(), held_.end(), action.key) == held_.end()) held_.push_back(action.key);
      break;
    case PlayerAction::KeyUp:
      key(action.key, false, true);
      held_.erase(std::remove(held_.begin(), held_.end(), action.key), held_.end());
      break;
    case PlayerAction::Text: {
      WindowEvent event;
      event.type = WindowEvent::TextInput;
      event.text = platform::utf8ToSjis(action.text);
      send(event);
      break;
    }
    case PlayerAction::Move:
      movePointer(action.x, action.y);
      break;
    case PlayerAction::Wheel: {
      WindowEvent event;
      event.type = WindowEvent::Wheel;
      event.wheel = action.amount;
      send(event);
      break;
    }
    case PlayerAction::Wait:
      waiting_ = true;
      waitUntil_ = platform::nowMs() + static_cast<uint32_t>(action.amount);
      break;
    case PlayerAction::Shot:
      if (!writeScreenshot(window_, action.text))
        engine().runLog.write("W", platform::utf8ToSjis("shot " + action.text + ": no frame was written"));
      break;
    case PlayerAction::Save:
    case PlayerAction::Load: {
      // The game thread stands still at a safe point while its state is read or replaced.
      pauseGameThread(1000);
      uint16_t slot = static_cast<uint16_t>(action.amount);
      if (action.kind == PlayerAction::Save) {
        bool systemValuesWritten = false;
        if (saveGame(engine(), slot, &systemValuesWritten) && systemValuesWritten)
          engine().userSettings.save(engine().extension.registryKey, engine().config.installFolder);
      } else {
        loadGame(engine(), slot);
      }
      setPauseRequest(0);
      break;
    }
    case PlayerAction::Screen:
      // The window as the player sees it, menus and dialogs included: the next drawing writes it.
      if (engine().config.headless)
        engine().runLog.write("W", platform::utf8ToSjis("screen " + action.text + ": a headless run shows no window"));
      else
        shellUi().capturePath = action.text;
      break;
    case PlayerAction::Menu: {
      std::string note;
      if (!chooseMenuItem(action.text, note)) engine().runLog.write("W", platform::utf8ToSjis("menu: " + note));
      break;
    }
    case PlayerAction::Close: {
      platform::WindowEvent event;
      event.type = WindowEvent::CloseRequest;
      send(event);
      break;
    }
    case PlayerAction::Button:
      // Reached at a wait for the player, when no dialog is open: noted and dropped.
      engine().runLog.write("W", platform::utf8ToSjis("button " + action.text + ": no dialog is open"));
      break;
    case PlayerAction::Tools:
      if (!tools_ || !tools_->drive(action.text, action.typed))
        engine().runLog.write("W", platform::utf8ToSjis("tools " + action.text + (tools_ ? ": no such control" : ": the debug tools are not open")));
      break;
    case PlayerAction::Quit: break;
  }
}

void PlayerActionRunner::loadDone() {
  engine().input.playerWaitAnswered();
  loadPending_.store(false);
}

std::string PlayerActionRunner::pressButton() {
  size_t at = next_.load();
  if (at >= actions_.size() || actions_[at].kind != PlayerAction::Button) return "";
  return next_.compare_exchange_strong(at, at + 1) ? actions_[at].text : "";
}

bool PlayerActionRunner::waitingForTime() {
  if (!shellUi().capturePath.empty()) return true;  // a `screen` waits for its drawing
  if (!waiting_) return false;
  if (static_cast<int32_t>(platform::nowMs() - waitUntil_) < 0) return true;
  waiting_ = false;
  afterWait_ = true;
  waitsAtWaitEnd_ = engine().input.playerWaitsEntered();
  return false;
}

bool PlayerActionRunner::gameCaughtUp() {
  if (!afterWait_) return true;
  if (engine().input.playerWaitsEntered() == waitsAtWaitEnd_) return false;
  afterWait_ = false;
  return true;
}

bool PlayerActionRunner::tickModal(platform::UiDialog& dialog) {
  while (!dialog.answered && !waitingForTime()) {
    size_t at = next_.load();
    if (at >= actions_.size()) return false;
    const PlayerAction& action = actions_[at];
    bool forDialog = action.kind == PlayerAction::Button || action.kind == PlayerAction::Text ||
                     action.kind == PlayerAction::Screen || action.kind == PlayerAction::Shot ||
                     action.kind == PlayerAction::Wait || action.kind == PlayerAction::Quit;
    if (!forDialog || !next_.compare_exchange_strong(at, at + 1)) return false;
    if (action.kind == PlayerAction::Quit) {
      quitRequested_ = true;
      return true;
    }
    if (action.kind == PlayerAction::Button) {
      if (!pressDialogButtonByLabel(dialog, action.text))
        engine().runLog.write("W", platform::utf8ToSjis("button " + action.text + ": not taken by the dialog " + dialog.caption));
    } else if (action.kind == PlayerAction::Text) {
      typeIntoDialog(dialog, action.text);
    } else {
      perform(action);
    }
  }
  return false;
}

bool PlayerActionRunner::tick() {
  if (quitRequested_) return true;
  // A held Ctrl is the skip key. A keyboard repeats its key-down while it is held, so the skip
  // survives the waits that clear the input flags: the same is done here whenever it was cleared.
  if (std::find(held_.begin(), held_.end(), platform::vk::Control) != held_.end() && !engine().input.flags().skipKey)
    key(platform::vk::Control, true, false);
  if (loadPending_.load() || waitingForTime() || !gameCaughtUp()) return false;
  // The tools window takes a frame for each step of a control's use.
  if (tools_ && tools_->driving()) return false;
  for (size_t at = next_.load(); at < actions_.size() && (withoutWaits_ || engine().input.playerIsWaiting());
       at = next_.load()) {
    const PlayerAction& pending = actions_[at];
    if ((pending.kind == PlayerAction::Click || pending.kind == PlayerAction::RightClick) && pending.hasPosition) {
      // A click elsewhere first moves the pointer there and lets the game see it rest (a choice
      // highlights the row under the pointer); the click itself answers the following wait.
      int32_t x, y;
      engine().input.pointerPosition(x, y);
      if (x != pending.x || y != pending.y) {
        movePointer(pending.x, pending.y);
        engine().input.playerWaitAnswered();
        return false;
      }
    }
    if (!next_.compare_exchange_strong(at, at + 1)) continue;  // a box took it meanwhile
    const PlayerAction& action = actions_[at];
    if (action.kind == PlayerAction::Quit) return true;
    perform(action);
    if (waitingForTime() || !gameCaughtUp()) return false;
    // Work on the tools window goes on at the next turn, once the window has drawn what it did.
    if (action.kind == PlayerAction::Tools) return false;
    // One player action answers one wait; pointer moves, shots and saves leave the wait to the
    // next one (a load replaces the wait with the loaded game).
    bool answers = action.kind != PlayerAction::Move && action.kind != PlayerAction::Shot &&
                   action.kind != PlayerAction::Screen && action.kind != PlayerAction::Save;
    if (answers) engine().input.playerWaitAnswered();
  }
  if (next_ >= actions_.size() && autoclick_ && engine().input.playerIsWaiting()) {
    constexpr uint64_t kRetryMs = 50;
    const uint32_t pieces = engine().state.piecesRead.load(std::memory_order_relaxed);
    if (pieces == piecesAtAutoClick_ && platform::wallMs() - autoClickWallMs_ < kRetryMs) return false;
    piecesAtAutoClick_ = pieces;
    autoClickWallMs_ = platform::wallMs();
    click(1, nullptr);
    engine().input.playerWaitAnswered();
  }
  return false;
}
