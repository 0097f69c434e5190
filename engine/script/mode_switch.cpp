// The mode switch: what leaving and entering each engine mode does to the screen, the message
// window and the command code the script resumes with.
#include "engine/engine.h"
#include "engine/script/choice.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/frame_parts.h"

namespace {

bool windowOpen() { return engine().textWindow->isOpen(); }
void setWindowOpen(bool open) { engine().textWindow->setOpen(open); }
WindowHost& host() { return *engine().windowHost; }

// The state must be saved before closing; entering Script mode reopens the window from it.
void rememberAndHideWindow() {
  engine().state.savedWindowOpen = windowOpen() ? 1 : 0;
  setWindowOpen(false);
}

bool isModuleScreen(uint16_t m) { return m == 2 || m == 3 || m == 9 || m == 10; }

void leave(uint16_t oldMode, uint16_t newMode) {
  if (oldMode == mode::Script) {
    if (newMode == 2 || newMode == 3) {
      rememberAndHideWindow();
    } else if (newMode == mode::WindowHidden || newMode == mode::History) {
      // Saved while the message window is still open and before the snapshot is copied back below,
      // so leaving these modes can bring back the same picture.
      engine().sceneControl->saveScreen();
    } else if (newMode == 9 || newMode == 10) {
      rememberAndHideWindow();
      engine().sceneControl->snapshotToScene();
    }
    engine().sceneControl->restoreScreenFromSnapshot();
    uint16_t c = getCommandCode();
    // The resume code becomes the command code on return to Script. Keeping System or ChgMode
    // would run the same tag again, so the script goes on with the next step.
    if (c == code::System || c == code::ChgMode) {
      engine().state.resumeCode = code::Next;
    } else {
      // Set only when leaving Script. From a page end through WindowHidden to SaveScreen and back,
      // the script therefore still resumes at the page end.
      engine().state.resumeCode = c;
      if (c == code::Choosing) markChoiceInterrupted();
    }
  } else if (isModuleScreen(oldMode) && newMode == mode::Script) {
    engine().sceneControl->rebuildScene();
  } else if (oldMode == mode::WindowHidden) {
    if (newMode != 2) engine().sceneControl->restoreSavedScreen();
  } else if (oldMode == mode::History) {
    engine().sceneControl->restoreSavedScreen();
  } else {
    // Also reached when one module screen leads to another, such as 9 to 2, because the branch
    // above requires Script as the target.
    engine().sceneControl->snapshotToScene();
  }
}

void enter(uint16_t newMode) {
  switch (newMode) {
    case mode::Script:
      setState(engine().state.resumeCode, mode::Script);
      setWindowOpen(engine().state.savedWindowOpen != 0);
      engine().textWindow->redrawFrame(framePart::Window);
      markDirty(nullptr);
      requestRedraw(1);
      resetChoiceHighlight();
      if (!host().fullScreen() && host().menuMode() == 1) host().setMenuItemsEnabled(true);
      return;
    case 2:
    case 3:
    case 9:
    case 10:
      host().moduleScreenEntered();
      setState(code::ParkedForScreen, newMode);
      engine().input.clear();
      markDirty(nullptr);
      requestRedraw(1);
      return;
    case mode::WindowHidden:
      rememberAndHideWindow();
      markDirty(nullptr);
      requestRedraw(1);
      setState(code::ParkedForScreen, mode::WindowHidden);
      return;
    case mode::History:
      markDirty(nullptr);
      // The window stays open here, and the command code is kept rather than parked.
      engine().state.savedWindowOpen = windowOpen() ? 1 : 0;
      engine().textWindow->redrawFrame(framePart::Window);
      setState(getCommandCode(), mode::History);
      return;
    default:
      break;
  }
  // In full screen the menu is not touched and the mode is entered directly. In a window, a failed
  // menu call returns before setState, so the old mode remains although leave has already run.
  if (newMode >= 20 && newMode <= 31) {
    engine().state.savedWindowOpen = windowOpen() ? 1 : 0;
    // Without a menu the state word stays as it is.
    if (!host().fullScreen() && !host().setMenuItemsEnabled(false)) return;
    setState(code::ParkedForMenuScreen, newMode);
    return;
  }
  setState(getCommandCode(), newMode);
}

}  // namespace

void setMode(uint16_t newMode) {
  uint16_t oldMode = getMode();
  // Must come before enter, which overwrites the command code and may close the window that leave
  // still needs to record.
  leave(oldMode, newMode);
  enter(newMode);
}
