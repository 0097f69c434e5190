// The page wait (P): records the page in the history, waits for the player, the skip rules or
// SPEED=, and clears the window. Its waits sleep until input, the next click-mark frame or the
// auto-advance, so an idle page end costs next to nothing.
#include <algorithm>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/script/control_flow.h"
#include "engine/script/input.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/waits.h"
#include "engine/storage/message_history.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "engine/engine.h"

namespace {

// A wait never sleeps longer than this, so that a pause request from the UI thread is answered
// at the end of the turn within this time. Above the click-mark period, so that one wake per
// frame is enough.
constexpr uint32_t kMaxPlayerWaitMs = 200;

// Clears the pending input but keeps the two states that last beyond one input: skip mode and
// the held Ctrl key. (Clearing them at every page would end skipping after one page.)
void clearPendingInput() {
  InputFlags before = engine().input.flags();
  engine().input.clear();
  if (before.skipMode || before.skipKey)
    engine().input.change(
        [](InputFlags& f, void* b) {
          f.skipMode = static_cast<InputFlags*>(b)->skipMode;
          f.skipKey = static_cast<InputFlags*>(b)->skipKey;
        },
        &before);
}

void beginPage(PageWait& page, const char* tagText) {
  MessageWindow& w = *engine().messageWindow;
  BlitRect r = w.textRect();
  appendHistory(r.x, r.y, r.w, r.h, w.isOpen() ? 1 : 0, w.pageText().c_str(), w.voiceName().c_str());
  page.started = true;
  // A page is known by the offset at which its text began, as the registry has always kept it.
  page.wasRead = engine().waits.positionWasRead(engine().state.resumeOffset);
  page.ctrlAtStart = engine().input.flags().skipKey != 0;
  clearPendingInput();
  page.autoAdvanceMs = 0;
  if (!page.ctrlAtStart) {
    page.start = platform::nowMs();
    if (const char* p = findKey(tagText, "SPEED=")) page.autoAdvanceMs = static_cast<uint32_t>(std::max(readValue(p, nullptr), 0));
  }
}

}  // namespace

int32_t tagPage(Engine& engine, char* tagText) {
  if (!engine.messageWindow) {
    setCommandCode(code::Next);
    return 1;
  }
  MessageWindow& w = *engine.messageWindow;
  PageWait& page = engine.pageWait;
  bool first = !page.started;
  if (first) beginPage(page, tagText);
  InputSnapshot in;
  engine.input.read(in);
  InputFlags flags = engine.input.flags();
  if (in.historyBack && engine.history.viewEnabled.load()) {
    setMode(mode::History);
    return 1;
  }
  // A click that came after this step's interrupt check still belongs to an armed interrupt.
  if ((in.click || in.cancel) && checkInterrupts()) return 1;
  uint32_t waited = platform::nowMs() - page.start;
  bool ends = in.click || flags.skipKey || page.ctrlAtStart || (flags.skipMode && page.wasRead) ||
              (page.autoAdvanceMs != 0 && waited >= page.autoAdvanceMs);
  if (!ends) {
    if (first) return 1;  // show the page and its click mark before the first sleep
    uint32_t ms = kMaxPlayerWaitMs;
    if (w.isOpen()) ms = std::min(ms, w.msUntilClickMark());
    if (page.autoAdvanceMs != 0) ms = std::min(ms, page.autoAdvanceMs - waited);
    engine.input.waitForPlayer(std::max<uint32_t>(ms, 1));
    return 1;
  }
  engine.waits.markPositionRead(engine.state.resumeOffset);
  // The click or key that ended the page is used up here, so that one click is used once: left
  // pending it would type the next page at once, shorten a following timed wait and fire a click
  // interrupt on the same click.
  clearPendingInput();
  engine.observer->pageEnded();
  w.clearText();
  w.clearVoice();
  engine.state.textSkipFlag.store(0);
  page.forget();
  page.endedByClick = in.click != 0;
  setCommandCode(code::Next);
  return 1;
}
