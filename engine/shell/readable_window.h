// The readable window for players with low vision: while it is on and the script shows the
// message window, the main window shows the window's area of the frame magnified along the
// bottom of the picture. The frame the game composes keeps its layout; only the window solid
// (MessageSettings::readableWindow) is drawn by the game itself.
#pragma once
#include "platform/window_magnifier.h"

// The area to magnify now: the open message window's frame and background with the setting's
// factor; none (factor 0) when the setting is off or 1, the window is closed, or another screen
// than the script's is shown. Game thread, or the UI thread while the game thread is paused.
platform::MagnifiedArea readableWindowArea();
