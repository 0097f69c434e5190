// The mapping of main-window events to the input record's flags: mouse buttons, Ctrl (skip key
// and text skip flag), Space, Return, Backspace, arrows, Page Up/Down and the wheel, Escape as a
// right click, typed characters. UI thread.
#pragma once
#include "platform/main_window.h"

void applyWindowEvent(const platform::WindowEvent& event);
