// The window procedure: main-window events, the custom messages that the game thread, the sound
// threads and the module post or send to the UI thread, the menu commands and the dialogs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/main_window.h"
#include "platform/message_queue.h"
#include "platform/ui_state.h"

namespace platform {
class EngineThread;
}

// Custom messages of the main window (WM_APP + n).
namespace wm {
constexpr uint32_t StartGame = 32770, SystemMenu = 32771, CdControl = 32773, MediaControl = 32774,
                   ValueDialog = 32775, WindowLayout = 32776, EndRequest = 32777, LoadSlot = 32785,
                   VersionDialog = 32787;
// The media device's notification (the end of a CD range).
constexpr uint32_t MciNotify = 0x3B9;
// The engine's own: a left press and release at the pointer, from the auto-click thread; a move
// of the real pointer to (word, long parameter) in game-screen coordinates, from the game thread.
constexpr uint32_t PointerClick = 32800, PointerWarp = 32801;
// The scene title changed: the caption is rebuilt (only the UI thread touches the window's title).
constexpr uint32_t CaptionChanged = 32802;
// A menu command (word parameter), posted from the menu strip or the window's close item.
constexpr uint32_t Command = 32803, Close = 32804;
// Sent from the game thread: the engine's yes/no dialog with the question the long parameter
// points to; the answer is 1 for yes.
constexpr uint32_t YesNoQuestion = 32805;
// Posted from the game thread: the display goes to full screen (word parameter 1) or back to the
// window, on the UI thread, which alone may change the window.
constexpr uint32_t DisplaySwitch = 32806;
}

// The question of wm::YesNoQuestion, in UTF-8.
struct YesNoQuestion {
  std::string caption, text;
};

// The main window while a game runs (null before and after); the thread that sets it is the UI
// thread.
void setMainWindow(platform::MainWindow* window);
platform::MainWindow* mainWindow();
bool onUiThread();
// Any thread: wakes the UI thread's event wait.
void wakeMainWindow();

// UI thread: the game thread that the dialogs and the display switch pause (null when none), and
// a test of the run's limits that ends a dialog's wait (the time-out).
void setGameThread(platform::EngineThread* thread);
void setModalAbort(std::function<bool()> abort);
// UI thread: the menus and dialogs as the overlay draws them. `prepareShellUi` builds the menu
// bar for the game that was read (window mode shows it; full screen keeps it for the strip).
platform::UiState& shellUi();
void prepareShellUi(bool headless);

// UI thread: the game's cursors from the parts sheet (skipped when `partsCursor` is off, the
// system's arrow then stays), shown with the message window's animation frame.
void buildGameCursors(bool partsCursor);
void releaseGameCursors();

// UI thread. Both return true when the run must end.
bool handleWindowEvent(const platform::WindowEvent& event);
bool handleMainWindowMessage(const platform::Message& message, intptr_t& reply);
// UI thread, once per loop turn: carries out the menu items chosen in the overlay and brings the
// menus up to date (greyed items, check marks, the skip indicator).
void serveShellUi();

// UI thread, whenever the main window's activation changes: asks the module whether a memory
// editor runs; one found ends the game (the player is told why), except in debug mode.
void checkForMemoryTools();
// UI thread: a menu command as the menu bar, the menu strip or a popup gives it.
void runMenuCommand(uint32_t command);
// UI thread: chooses the menu item labelled `label` (a menu's title opens that menu); false
// with `note` saying why nothing was done.
bool chooseMenuItem(const std::string& label, std::string& note);
// UI thread: shows `dialog` modally and returns its result. Headless, the automation's next
// `button` answers it, or else its focused button.
int runModalDialog(platform::UiDialog dialog);
// The version dialog's text (UTF-8): the engine, the package notes, and the loaded module's report
// of the machine.
std::string versionText();
// A termination signal came while a dialog was open, or at any time: the run ends. Any thread.
bool terminationAsked();
// UI thread: the exit confirmation of a close request.
void confirmExit();
// UI thread: switches between window and full screen with the pause handshake.
void switchDisplay(bool fullScreen);
// Any thread: the script's switch of the display, carried out on the UI thread (at once when
// called there), the window focused after it. Until it is carried out, `displayFullScreen` answers
// what was asked, so that the next request sees it.
void requestDisplaySwitch(bool fullScreen);
bool displayFullScreen();

// The menu mode and the save and load items as the game thread sets them. Any thread.
int shellMenuMode();
void setShellMenuMode(int mode);
bool setShellMenuItemsEnabled(bool enabled);
// The screen switch, screen capture, version and help items.
void setShellSystemItemsEnabled(bool enabled);
// UI thread: the skinned window's quick save, quick load and system buttons.
void quickSaveFromUi();
void quickLoadFromUi();
void systemMenuFromUi();
// UI thread: a right click's release (the skinned window's hide button gives one too), with the
// game thread paused, since it may hide the message window.
void hideMessageWindowFromUi(const platform::WindowEvent& release);
