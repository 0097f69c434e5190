// The window procedure: main-window events and the custom messages that the game thread, the
// sound threads and the module post or send to the UI thread.
#pragma once
#include <cstdint>

#include "platform/main_window.h"
#include "platform/message_queue.h"

// Custom messages of the main window (WM_APP + n).
namespace wm {
constexpr uint32_t CdControl = 32773, MediaControl = 32774, ValueDialog = 32775, EndRequest = 32777;
// The media device's notification (the end of a CD range).
constexpr uint32_t MciNotify = 0x3B9;
// The engine's own: a left press and release at the pointer, from the auto-click thread; a move
// of the real pointer to (word, long parameter) in game-screen coordinates, from the game thread.
constexpr uint32_t PointerClick = 32800, PointerWarp = 32801;
// The scene title changed: the caption is rebuilt (only the UI thread touches the window's title).
constexpr uint32_t CaptionChanged = 32802;
}

// The main window while a game runs (null before and after); the thread that sets it is the UI
// thread.
void setMainWindow(platform::MainWindow* window);
platform::MainWindow* mainWindow();
bool onUiThread();
// Any thread: wakes the UI thread's event wait.
void wakeMainWindow();

// UI thread. Both return true when the run must end.
bool handleWindowEvent(const platform::WindowEvent& event);
bool handleMainWindowMessage(const platform::Message& message, intptr_t& reply);
