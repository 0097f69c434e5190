// The mapping of main-window events to the input record's flags: mouse buttons, Ctrl (skip key
// and text skip flag), Space, Return, Backspace, arrows, Page Up/Down and the wheel, Escape as a
// right click, typed characters. UI thread.
#pragma once
#include "platform/main_window.h"

void applyWindowEvent(const platform::WindowEvent& event);

// What a click asks of the message window; entries left null are skipped.
struct WindowEventHooks {
  // A left release at (x, y) while the script or the history view runs: the message window's own
  // buttons (system menu, history, quick save and load, hide, skip). True when a button used the
  // click, so that no plain click follows.
  bool (*windowButtonClick)(int x, int y) = nullptr;
};
extern WindowEventHooks gWindowEventHooks;
