// The mode switch: what leaving and entering each engine mode does to the screen, the message
// window and the command code the script resumes with.
#include "engine/engine.h"
#include "engine/script/hooks.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/frame_parts.h"

namespace {

bool windowOpen() { return gHooks.windowIsOpen && gHooks.windowIsOpen(); }
void setWindowOpen(bool open) {
  if (gHooks.setWindowOpen) gHooks.setWindowOpen(open);
}
void call(void (*hook)()) {
  if (hook) hook();
}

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
      call(gHooks.saveScreen);
    } else if (newMode == 9 || newMode == 10) {
      rememberAndHideWindow();
      call(gHooks.snapshotToScene);
    }
    call(gHooks.restoreScreenFromSnapshot);
    uint16_t c = getCommandCode();
    if (c == code::System || c == code::ChgMode) {
      engine().state.resumeCode = code::Next;
    } else {
      engine().state.resumeCode = c;
      if (c == code::Choosing) call(gHooks.markChoiceInterrupted);
    }
  } else if (isModuleScreen(oldMode) && newMode == mode::Script) {
    call(gHooks.rebuildScene);
  } else if (oldMode == mode::WindowHidden) {
    if (newMode != 2) call(gHooks.restoreSavedScreen);
  } else if (oldMode == mode::History) {
    call(gHooks.restoreSavedScreen);
  } else {
    call(gHooks.snapshotToScene);
  }
}

void enter(uint16_t newMode) {
  switch (newMode) {
    case mode::Script:
      setState(engine().state.resumeCode, mode::Script);
      setWindowOpen(engine().state.savedWindowOpen != 0);
      if (gHooks.redrawWindowFrame) gHooks.redrawWindowFrame(framePart::Window);
      markDirty(nullptr);
      requestRedraw(1);
      call(gHooks.resetChoiceHighlight);
      if (!(gHooks.fullScreen && gHooks.fullScreen()) && gHooks.menuMode && gHooks.menuMode() == 1 &&
          gHooks.setMenuItemsEnabled)
        gHooks.setMenuItemsEnabled(true);
      return;
    case 2:
    case 3:
    case 9:
    case 10:
      call(gHooks.moduleScreenEntered);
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
      engine().state.savedWindowOpen = windowOpen() ? 1 : 0;
      if (gHooks.redrawWindowFrame) gHooks.redrawWindowFrame(framePart::Window);
      setState(getCommandCode(), mode::History);
      return;
    default:
      break;
  }
  if (newMode >= 20 && newMode <= 31) {
    engine().state.savedWindowOpen = windowOpen() ? 1 : 0;
    if (!(gHooks.fullScreen && gHooks.fullScreen())) {
      if (!gHooks.setMenuItemsEnabled) return;  // no menu: the state word stays as it is
      gHooks.setMenuItemsEnabled(false);
    }
    setState(code::ParkedForMenuScreen, newMode);
    return;
  }
  setState(getCommandCode(), newMode);
}

}  // namespace

void setMode(uint16_t newMode) {
  uint16_t oldMode = getMode();
  leave(oldMode, newMode);
  enter(newMode);
}
