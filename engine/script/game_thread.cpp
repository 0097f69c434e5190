// The game thread's loop: one engine-mode turn, presentation, and the pause check.
#include <algorithm>

#include "engine/engine.h"
#include "engine/script/choice.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/pause.h"
#include "engine/script/typing.h"
#include "engine/script/waits.h"
#include "engine/engine.h"
#include "engine/script/frame_parts.h"
#include "platform/clock.h"
#include "platform/threads.h"

namespace {

constexpr uint32_t kMsgEndRequest = 32777;  // the script asks the main window to end
constexpr uint32_t kMsgCdControl = 32773;    // word parameter 3: stop the CD

// While either code is current, the turn puts off its pause check and an effect frame leaves the
// snapshot and the redraw request alone.
bool isTransitionCode(uint16_t c) { return c == code::BackgroundFade || c == code::CharFade; }

// Only the part inside the screen region (SYSTEM VIEWRECT=) reaches the window.
void presentUpdateRegion() {
  // The exchange takes and clears the request in one step, so one that another thread sets after
  // it is kept for the next presentation.
  if (engine().state.wholeScreenAsked.exchange(false)) markDirty(nullptr);
  const CornerRect& box = engine().state.updateRegion.box;
  const CornerRect& view = engine().state.screenRegion;
  // A box of 0,0,640,480 with a view of 100,50,300,200 gives 100,50,300,200. Rectangles that do
  // not overlap give a right edge at or before the left, or a bottom at or above the top, which
  // empty() catches.
  CornerRect shown{std::max(box.left, view.left), std::max(box.top, view.top), std::min(box.right, view.right),
                   std::min(box.bottom, view.bottom)};
  if (!shown.empty() || engine().sceneControl->presentPending())
    engine().sceneControl->present(shown.left, shown.top, shown.right, shown.bottom);
  // Cleared even when nothing was shown: a change outside the view is dropped, not kept for a
  // later, wider view.
  engine().state.updateRegion.clear();
}

// Rebuilds the picture from the back forwards, since each layer covers the one before: snapshot,
// window frame if open, then text.
void endOfStepRefresh() {
  if (!engine().state.redrawRequest.load()) return;
  engine().sceneControl->restoreScreenFromSnapshot();
  TextWindow& window = *engine().textWindow;
  if (window.isOpen()) window.redrawFrame(framePart::Window);
  window.redrawText();
  uint16_t c = getCommandCode();
  bool clickWait = c == code::Wait && engine().waits.clickWaitActive();
  if (c == code::P || c == code::Choosing || c == code::Inputting || clickWait) markDirty(nullptr);
  engine().state.redrawRequest.store(0);
}

void presentEffectFrame() {
  uint16_t c = getCommandCode();
  if (!isTransitionCode(c)) {
    // This frame starts from the snapshot anyway, so it also serves a pending redraw. During a
    // transition the request stays set for a later turn.
    engine().state.redrawRequest.store(0);
    engine().sceneControl->restoreScreenFromSnapshot();
  }
  engine().sceneControl->drawEffectFrame();
  TextWindow& window = *engine().textWindow;
  // A background transition's step has drawn the window over its frame already.
  if (c != code::BackgroundFade) {
    // The effect frame is already on the screen, so the window tints it as it stands instead of
    // bringing back its own background.
    window.redrawFrame(framePart::WindowOverScreen);
    window.redrawText();
  }
  if (c == code::Choosing) rehighlightChoice();
  if (c == code::P && window.isOpen()) window.advanceClickMark();
  presentUpdateRegion();
  engine().sceneControl->finishEffectFrame();
}

// Index of a module mode's screen handler: modes 2, 3, 9, 10, then 11-20 (link 47), 21 (48),
// 22-31 (49-58).
int screenHandlerIndex(uint16_t m) {
  switch (m) {
    case 2: return 0;
    case 3: return 1;
    case 9: return 2;
    case 10: return 3;
    default: break;
  }
  if (m >= 11 && m <= 20) return 4;
  if (m == 21) return 5;
  // Mode 22 gives 6 and mode 31 gives 15, the last of the 16 slots.
  if (m >= 22 && m <= 31) return 6 + (m - 22);
  return -1;
}

bool isScreenMode(uint16_t m) { return m == 2 || m == 3 || m == 9 || m == 10 || (m >= 20 && m <= 31); }

void endThread() {
  engine().soundControl->gameThreadEnding();
  engine().windowHost->send(kMsgCdControl, 3, 0);
  engine().state.scenarioText.reset();
  engine().textWindow->resetTextPosition();
}

}  // namespace

// Runs the current mode's step, presents the result, then answers a pause. A script step that
// returns 0 leaves at once, skipping both presentation and pause check, whereas a screen handler's
// 0 skips only the presentation.
TurnResult gameThreadTurn() {
  if (engine().soundControl->musicFadeRunning()) engine().soundControl->fadeTick();
  uint16_t m = getMode();
  int32_t r = 1;
  bool present = true;
  switch (m) {
    case mode::Script:
      r = dispatchStep();
      if (r == 0) return TurnResult::Continue;
      break;
    case 0:
    case 1:
    case mode::History:
      engine().textWindow->historyTick();
      break;
    case mode::WindowHidden: {
      // The wait is short so that an idle turn still reaches the pause check.
      engine().input.waitForPlayer(10);
      InputSnapshot input;
      engine().input.read(input);
      // A click wins when both are pending. Clearing before the mode switch keeps the same input
      // from also acting in the next mode.
      if (input.click) {
        engine().input.clear();
        setMode(mode::Script);
        engine().autoClicks.resume();
      } else if (input.cancel) {
        engine().input.clear();
        // Without a selection screen the cancel simply brings the script back.
        setMode(engine().state.screenHandlers[0] ? mode::SelectScreen : mode::Script);
        engine().autoClicks.resume();
      }
      break;
    }
    case mode::EndRequested:
      engine().windowHost->post(kMsgEndRequest, 0, 0);
      platform::sleepMs(50);
      // Moving on to End makes the request go out once; the next turn then ends the thread.
      setMode(mode::End);
      break;
    case mode::End:
      endThread();
      return TurnResult::Ended;
    default: {
      int index = screenHandlerIndex(m);
      ScreenHandler handler = index >= 0 ? engine().state.screenHandlers[index] : nullptr;
      if (!handler) {
        // A mode without a handler (or above 31) is never run: the script takes over again.
        setMode(mode::Script);
        break;
      }
      // Modes 11 to 20 share one handler, which can tell them apart only by this argument.
      r = handler((m == 2 || m == 3 || m == 9 || m == 10) ? 0 : m);
      if (r == 0) present = false;
      break;
    }
  }

  if (present) {
    // Read again because the step may have changed the mode, and the new mode decides how to
    // present.
    m = getMode();
    if (m == mode::Script && engine().sceneControl->effectActive()) {
      presentEffectFrame();
    } else if (isScreenMode(m)) {
      markDirty(nullptr);
      presentUpdateRegion();
    } else {
      endOfStepRefresh();
      presentUpdateRegion();
    }
  }

  // A pause request stays unanswered until the transition's command code has gone.
  if (isTransitionCode(getCommandCode())) return TurnResult::Continue;
  if (getPauseRequest() == 0) return TurnResult::Continue;
  answerPause();
  return TurnResult::Paused;
}

int gameThreadMain() {
  platform::sleepMs(300);
  engine().textWindow->resetPageText();
  engine().soundControl->gameThreadStarted();
  engine().sceneControl->clearScreen();
  engine().state.screenRegion = CornerRect{0, 0, engine().config.screenWidth, engine().config.screenHeight};
  for (;;) {
    TurnResult turn = gameThreadTurn();
    if (turn == TurnResult::Ended) break;
    // Parked at a safe point until the UI thread clears the request; a suspend parks here too.
    while (turn == TurnResult::Paused && getPauseRequest() != 0) {
      // Answered on each pass, because a new request may arrive after the old one was cleared but
      // before this loop looked again.
      answerPause();
      if (platform::EngineThread* self = platform::currentEngineThread()) self->checkpoint();
      waitPauseChange(100);
    }
  }
  return 0x8001;
}
