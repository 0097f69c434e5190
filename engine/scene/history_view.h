// The history view (engine mode 6): pages back and forth through the message history in the
// message window, replays a page's voice on a click, and gives the window back the page it came
// from when it ends. The interpreter loop calls historyTick on every turn in mode 6. While it
// shows, the main window's menu mode is 2 and the save and load items are greyed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/graphics/picture.h"

// One turn; 1 when the view has ended (engine mode 4 again), else 0. Game thread.
int32_t historyTick();
// Leaves the view at once (also for the window procedure, which must sometimes leave mode 6).
int32_t leaveHistoryView();
bool historyViewActive();
// The history was emptied (a loaded game): the saved page goes with it.
void dropHistoryViewCopy();
// Makes the view the engine's history listener, so that emptying the history calls the above.
void listenToHistory();

// The view's state: the window as it was when the view began (present while the view is active)
// and the history entry shown.
struct HistoryView {
  struct SavedWindow {
    BlitRect rect;
    std::string pageText;
    bool open = false;
    int32_t style = 0;
  };
  std::optional<SavedWindow> saved;
  size_t shown = 0;
};
