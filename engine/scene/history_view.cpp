/*
 * On each turn this either begins the view, by copying the window's rectangle, page text, open
 * flag and style into the engine's HistoryView, or reads one input snapshot and pages, replays a
 * voice or leaves. The stored copy is what marks the view as active, so it is filled before the
 * window is altered and written back before it is dropped. Both ways back to the script set the
 * mode and clear the input, so that the input which ended the view does not act again there.
 */
#include "engine/scene/history_view.h"

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/storage/message_history.h"
#include "engine/engine.h"
#include "engine/script/frame_parts.h"

namespace {

constexpr int32_t kHistoryStyle = 1;
constexpr uint32_t kIdleWaitMs = 100;  // bounded, so that a pause request is answered promptly
constexpr const char* kReplayId = "TALKHISTORY";

void menuItems(bool enabled) {
  WindowHost& host = *engine().windowHost;
  if (!host.fullScreen()) host.setMenuItemsEnabled(enabled);
}

// An index without an entry leaves the window as it is.
void showEntry(MessageWindow& window, size_t index) {
  const HistoryEntry* entry = historyEntry(index);
  if (!entry) return;
  window.setPageText(entry->text);
  engine().observer->historyPageShown(entry->text);
  window.setTextRect({entry->x, entry->y, entry->w, entry->h});
  window.setOpen(entry->windowOpen != 0);
  markDirty(nullptr);
  requestRedraw(1);
}

int32_t enter(HistoryView& view, MessageWindow& window) {
  if (historyCount() == 0) {
    // Nothing to look back at: go straight back to the script.
    setMode(mode::Script);
    engine().input.clear();
    return 1;
  }
  view.saved = HistoryView::SavedWindow{window.textRect(), window.pageText(), window.isOpen(), window.style()};
  view.shown = historyCount() - 1;
  window.setStyle(kHistoryStyle);
  showEntry(window, view.shown);
  // An entry recorded with a closed window has no frame to be read in, so the window is opened for
  // it here.
  if (!window.isOpen()) {
    window.setOpen(true);
    window.drawFrame(framePart::Window);
  }
  if (window.isOpen() != view.saved->open) {
    markDirty(nullptr);
    requestRedraw(1);
  }
  engine().windowHost->setMenuMode(2);
  menuItems(false);
  return 0;
}

}  // namespace

bool historyViewActive() { return engine().historyView.saved.has_value(); }

// Without a window or a saved copy just the mode, the menu and the input are put back. The result
// is always 1, so historyTick can hand it on as its own.
int32_t leaveHistoryView() {
  std::optional<HistoryView::SavedWindow>& saved = engine().historyView.saved;
  if (engine().messageWindow && saved) {
    MessageWindow& window = *engine().messageWindow;
    window.setStyle(saved->style);
    window.setOpen(saved->open);
    window.setTextRect(saved->rect);
    window.setPageText(saved->pageText);
  }
  saved.reset();
  engine().windowHost->setMenuMode(1);
  menuItems(true);
  setMode(mode::Script);
  engine().input.clear();
  return 1;
}

int32_t historyTick() {
  if (!engine().messageWindow) return leaveHistoryView();
  MessageWindow& window = *engine().messageWindow;
  HistoryView& view = engine().historyView;
  size_t& shown = view.shown;
  if (!view.saved) return enter(view, window);
  // The history may have become shorter since the last turn, so the index is brought back into
  // range before it is used.
  if (shown >= historyCount()) shown = historyCount() == 0 ? 0 : historyCount() - 1;

  InputSnapshot in;
  engine().input.read(in);
  if (in.historyBack || in.historyForward) {
    size_t newest = historyCount() == 0 ? 0 : historyCount() - 1;
    // When both flags are set, back decides the step. With 5 entries the newest is 4: forward from
    // 2 shows 3, while forward from 3 reaches 4 and ends the view without showing that entry.
    if (in.historyBack && shown > 0) --shown;
    if (in.historyForward && !in.historyBack && shown < newest) ++shown;
    if (in.historyForward && shown == newest) return leaveHistoryView();
    showEntry(window, shown);
    engine().input.clear();
    return 0;
  }
  if (in.click || in.advance) {
    const HistoryEntry* entry = historyEntry(shown);
    if (entry && entry->voice[0]) engine().soundControl->playVoice(entry->voice.data(), kReplayId);
    // The snapshot is a copy, so clearing the input here does not lose a cancel from the same
    // turn, which is tested next.
    engine().input.clear();
  }
  if (!in.cancel) {
    engine().input.waitForPlayer(kIdleWaitMs);
    return 0;
  }
  return leaveHistoryView();
}

// The mode stays as it is: a tick that still comes finds no copy and goes through enter, which
// returns to the script when the history is empty.
void dropHistoryViewCopy() {
  HistoryView& view = engine().historyView;
  view.saved.reset();
  view.shown = 0;
}

namespace {
class HistoryViewListener : public HistoryListener {
 public:
  void historyCleared() override { dropHistoryViewCopy(); }
};
HistoryViewListener historyViewListener;  // holds nothing: one serves every engine
}  // namespace

void listenToHistory() { engine().historyListener.install(historyViewListener); }
