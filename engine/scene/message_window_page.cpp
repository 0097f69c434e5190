// The page wait (P): records the page in the history, waits for the player, the skip rules or
// SPEED=, and clears the window. Its waits sleep until input, the next click-mark frame or the
// auto-advance, so an idle page end costs next to nothing.
#include <algorithm>

#include "engine/scene/message_window.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/waits.h"
#include "engine/storage/message_history.h"
#include "engine/engine.h"
#include "platform/clock.h"

namespace {

// A wait never sleeps longer than this, so that a pause request from the UI thread is answered
// at the end of the turn within this time. Above the click-mark period, so that one wake per
// frame is enough.
constexpr uint32_t kMaxPlayerWaitMs = 200;

struct PageWait {
  bool started = false;
  bool wasRead = false;
  bool ctrlAtStart = false;
  uint32_t start = 0;
  uint32_t autoAdvanceMs = 0;  // 0: only the player ends the page
};
PageWait page;

// Clears the pending input but keeps the two states that last beyond one input: skip mode and
// the held Ctrl key. (Clearing them at every page would end skipping after one page.)
void clearPendingInput() {
  InputFlags before = inputFlags();
  clearInput();
  if (before.skipMode || before.skipKey)
    changeInput(
        [](InputFlags& f, void* b) {
          f.skipMode = static_cast<InputFlags*>(b)->skipMode;
          f.skipKey = static_cast<InputFlags*>(b)->skipKey;
        },
        &before);
}

void beginPage(const char* tagText) {
  MessageWindow& w = *gMessageWindow;
  BlitRect r = w.textRect();
  appendHistory(r.x, r.y, r.w, r.h, w.isOpen() ? 1 : 0, w.pageText().c_str(), w.voiceName().c_str());
  page.started = true;
  page.wasRead = positionWasRead(gEngine.readPos);
  page.ctrlAtStart = inputFlags().skipKey != 0;
  clearPendingInput();
  page.autoAdvanceMs = 0;
  if (!page.ctrlAtStart) {
    page.start = platform::nowMs();
    if (const char* p = findKey(tagText, "SPEED=")) page.autoAdvanceMs = static_cast<uint32_t>(std::max(readValue(p, nullptr), 0));
  }
}

}  // namespace

void resetPageWait() { page = PageWait{}; }

int32_t tagPage(char* tagText) {
  if (!gMessageWindow) {
    setCommandCode(code::Next);
    return 1;
  }
  MessageWindow& w = *gMessageWindow;
  bool first = !page.started;
  if (first) beginPage(tagText);
  InputSnapshot in;
  readInput(in);
  InputFlags flags = inputFlags();
  if (in.historyBack && engine().history.viewEnabled.load()) {
    setMode(mode::History);
    return 1;
  }
  uint32_t waited = platform::nowMs() - page.start;
  bool ends = in.click || flags.skipKey || page.ctrlAtStart || (flags.skipMode && page.wasRead) ||
              (page.autoAdvanceMs != 0 && waited >= page.autoAdvanceMs);
  if (!ends) {
    if (first) return 1;  // show the page and its click mark before the first sleep
    uint32_t ms = kMaxPlayerWaitMs;
    if (w.isOpen()) ms = std::min(ms, w.msUntilClickMark());
    if (page.autoAdvanceMs != 0) ms = std::min(ms, page.autoAdvanceMs - waited);
    waitForPlayer(std::max<uint32_t>(ms, 1));
    return 1;
  }
  markPositionRead(gEngine.readPos);
  // The click or key that ended the page is used up here, so that one click is used once: left
  // pending it would type the next page at once, shorten a following timed wait and fire a click
  // interrupt on the same click.
  clearPendingInput();
  w.clearText();
  w.clearVoice();
  gEngine.textSkipFlag.store(0);
  resetPageWait();
  setCommandCode(code::Next);
  return 1;
}
