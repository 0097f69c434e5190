#include "engine/script/waits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "engine/script/control_flow.h"
#include "engine/script/engine_state.h"
#include "engine/script/input.h"
#include "engine/script/input_events.h"
#include "engine/script/interpreter.h"
#include "engine/script/language_texts.h"
#include "engine/script/pause.h"
#include "engine/script/reader.h"
#include "engine/script/system_value.h"
#include "engine/core/report.h"
#include "engine/storage/read_text_registry.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/threads.h"

namespace {

// A timed wait wakes at its end and on input or a pause request; the poll only bounds how late it
// sees anything else that changes the run (a menu's return to the title).
constexpr uint32_t kTimedPollMs = 50;
constexpr uint32_t kMusicPollMs = 5;
constexpr uint32_t kClickPollMs = 50;
constexpr uint32_t kGlideFrameMs = 5;
constexpr int32_t kMousePixelsPerSecond = 1500;

// Waits that only the player or the music can end answer a pause request where they stand, so
// that the UI thread's handshake (a dialog, a menu) never waits on the player.
void holdForPause() {
  // Loops because another request may arrive while this one is being answered. The checkpoint lets
  // this thread be held, and the 100 ms limit makes it look at the request again.
  while (getPauseRequest() != 0) {
    answerPause();
    if (platform::EngineThread* self = platform::currentEngineThread()) self->checkpoint();
    waitPauseChange(100);
  }
}

// Keeps a negative time from turning into a huge unsigned target, which would never be reached.
int32_t clampToTarget(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

// The input record is set as well as the real pointer, so later reads of the position agree even
// when the host has no pointer to move.
void setPointer(int32_t x, int32_t y) {
  engine().input.setPointerPosition(x, y);
  engine().windowHost->warpPointer(x, y);
}

// Without a main window to post to, the press and the release are fed to the input mapping at the
// recorded pointer position.
void clickForPlayer() {
  if (engine().windowHost->clickPointer()) return;
  int32_t x, y;
  engine().input.pointerPosition(x, y);
  platform::WindowEvent event;
  event.x = x;
  event.y = y;
  event.button = 1;
  event.type = platform::WindowEvent::MouseDown;
  applyWindowEvent(event);
  event.type = platform::WindowEvent::MouseUp;
  applyWindowEvent(event);
}

}  // namespace

// Moving the command code on is what lets the script leave the WAIT tag. The kind stays behind,
// which is harmless because `active` decides whether the next run starts a wait.
void Waits::finish() {
  clickWaitRunning_.store(false);
  current_.active = false;
  current_.target = 0;
  setCommandCode(code::Next);
}

void Waits::startMusicWait(const char* value) {
  // The search for colons stops at the end of this value, so a colon in a later attribute is not
  // taken for part of the time.
  size_t length = std::strcspn(value, " >");
  const char* colon = static_cast<const char*>(std::memchr(value, ':', length));
  if (colon) {
    // m:s:c; a value with a single colon is read as m:s.
    const char* second = static_cast<const char*>(std::memchr(colon + 1, ':', length - (colon + 1 - value)));
    int64_t m = readValue(value, nullptr);
    int64_t s = readValue(colon + 1, nullptr);
    int64_t c = second ? readValue(second + 1, nullptr) : 0;
    // In hundredths of a second: 1:30:50 gives (60 * 1 + 30) * 100 + 50 = 9050, traced as 90500
    // ms. The sum is made in 64 bits and clamped afterwards.
    current_.target = static_cast<uint32_t>(clampToTarget((60 * m + s) * 100 + c));
    trace(TraceLevel::Info, langmsg::BgmWaitUntil, static_cast<int>(current_.target * 10));
  } else {
    current_.target = static_cast<uint32_t>(clampToTarget(int64_t{readValue(value, nullptr)} * 100));
    trace(TraceLevel::Info, langmsg::BgmWaitUntilNl, static_cast<int>(current_.target * 10));
  }
  current_.kind = Kind::MusicPosition;
}

void Waits::start(const char* t) {
  current_.active = true;
  if (const char* speed = findKey(t, "SPEED=")) {
    int32_t ms = readValue(speed, nullptr);
    // A zero or negative time passes after the first millisecond.
    current_.target = engine().state.textSkipFlag.load() ? 1 : static_cast<uint32_t>(std::max(ms, 0));
    trace(TraceLevel::Info, langmsg::WaitMs, static_cast<int>(current_.target));
    current_.start = platform::nowMs();
    current_.kind = Kind::Time;
  } else if (const char* bgm = findKey(t, "BGM=")) {
    startMusicWait(bgm);
  } else {
    if (findKey(t, "CLICK")) trace(TraceLevel::Info, "%s", langmsg::ClickWait);
    // The bare form is a click wait too, and asks the same was-read question.
    current_.position = engine().state.readPos;
    // Asked now and kept, because passing the wait marks this same position as read.
    current_.wasRead = positionWasRead(current_.position) ? 1 : 0;
    current_.target = 1;
    current_.kind = Kind::Click;
    clickWaitRunning_.store(true);
  }
}

void Waits::continueWait() {
  InputRecord& input = engine().input;
  switch (current_.kind) {
    case Kind::MusicPosition: {
      int64_t position = systemValue("_SYS_BGMTIME");
      if (position >= current_.target) {
        trace(TraceLevel::Info, "%s", langmsg::BgmWaitPassed);
        finish();
        input.clear();
        return;
      }
      holdForPause();
      input.waitForInput(kMusicPollMs);
      return;
    }
    case Kind::Time: {
      uint32_t elapsed = platform::nowMs() - current_.start;
      // A pause request ends a timed wait early, so that the handshake can finish.
      if (elapsed > current_.target || getPauseRequest() != 0) {
        finish();
        return;
      }
      input.waitForInput(std::min(current_.target - elapsed + 1, kTimedPollMs));
      return;
    }
    case Kind::Click: {
      // The buttons' looks follow the pointer; a click on a button with a link goes there
      // instead of passing the wait.
      if (engine().sceneControl->runClickedButton(false)) return;
      InputSnapshot snapshot;
      input.read(snapshot);
      // A click that came after this step's interrupt check still belongs to an armed interrupt.
      if ((snapshot.click || snapshot.cancel) && checkInterrupts()) return;
      bool clicked = snapshot.click || (engine().state.textSkipFlag.load() && current_.wasRead);
      if (!clicked) {
        holdForPause();
        input.waitForPlayer(kClickPollMs);
        return;
      }
      markPositionRead(current_.position);
      trace(TraceLevel::Info, "%s", langmsg::ClickWaitPassed);
      finish();
      input.clear();
      return;
    }
  }
}

void Waits::run(const char* tagText) {
  if (!current_.active) {
    start(tagText);
  } else {
    continueWait();
  }
}

// Unlike finish, this leaves the command code alone, since the caller decides where the script
// goes on.
void Waits::forget() {
  clickWaitRunning_.store(false);
  current_ = Current{};
}

bool Waits::positionWasRead(uint32_t offset) const {
  return msgSkip.load() != 0 || engine().readTexts.wasRead(engine().state.openFileName.data(), offset);
}

void Waits::markPositionRead(uint32_t offset) { engine().readTexts.markRead(engine().state.openFileName.data(), offset); }

int32_t tagWait(Engine& engine, char* t) {
  engine.waits.run(t);
  return 0;
}

// The pointer moves only when both GX and GY are given. CLICK= without them just stores the delay
// for a later move, and a stored 0 means no auto-click. The delay runs from the pointer's arrival,
// because the glide returns first.
int32_t tagMouse(Engine& engine, char* t) {
  Waits& waits = engine.waits;
  const char* gx = findKey(t, "GX=");
  const char* gy = findKey(t, "GY=");
  int32_t x = gx ? readValue(gx, nullptr) : -1;
  int32_t y = gy ? readValue(gy, nullptr) : -1;
  if (const char* p = findKey(t, "CLICK=")) waits.mouseClickDelay = readValue(p, nullptr);
  if (findKey(t, "RESET")) {
    engine.state.textSkipFlag.store(0);
    engine.input.change(
        [](InputFlags& f, void*) {
          f.skipKey = 0;
          f.skipMode = 0;
        },
        nullptr);
    engine.input.clear();
  }
  if (gx && gy) {
    // The window's client area is the game screen, so window and screen points are the same.
    glidePointer(x, y, kMousePixelsPerSecond, nullptr, nullptr);
    if (waits.mouseClickDelay != 0) engine.autoClicks.start(waits.mouseClickDelay);
  }
  setCommandCode(code::Next);
  return 0;
}

int32_t glidePointer(int32_t x, int32_t y, int32_t speed, GlideStep step, void* data) {
  trace(TraceLevel::Info, langmsg::PointerMove, static_cast<int>(x), static_cast<int>(y));
  int32_t fromX, fromY;
  engine().input.pointerPosition(fromX, fromY);
  double dx = static_cast<double>(x) - fromX, dy = static_cast<double>(y) - fromY;
  auto distance = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
  // A move by (300, 400) is 500 pixels, which at 1500 pixels per second takes 333 ms. A speed of
  // zero or less gives duration 0, a single jump.
  uint32_t duration = speed > 0 ? static_cast<uint32_t>(std::llround(distance * 1000.0 / speed)) : 0;
  uint32_t start = platform::nowMs();
  for (;;) {
    uint32_t t = platform::nowMs() - start;
    bool done = t >= duration;
    // Testing `done` first avoids dividing by a zero duration, and the last move uses the exact
    // target instead of a rounded share.
    double share = done ? 1.0 : static_cast<double>(t) / duration;
    setPointer(done ? x : fromX + static_cast<int32_t>(std::lround(dx * share)),
               done ? y : fromY + static_cast<int32_t>(std::lround(dy * share)));
    // Also called after the final move, so a 0 there still makes the glide return 0.
    if (step && step(data) == 0) return 0;
    if (done) return 1;
    // One move per few milliseconds instead of spinning the processor for the whole glide.
    platform::sleepMs(std::min(kGlideFrameMs, duration - t));
  }
}

AutoClicks::AutoClicks() = default;

AutoClicks::~AutoClicks() { stopAll(); }

// Called with the lock held. Joining is quick here because only threads that no longer run are
// joined.
void AutoClicks::reapFinished() {
  std::erase_if(threads_, [](const std::unique_ptr<platform::EngineThread>& t) {
    if (t->running()) return false;
    t->join();
    return true;
  });
}

int AutoClicks::body(uint32_t delay) {
  platform::EngineThread* self = platform::currentEngineThread();
  trace(TraceLevel::Info, langmsg::AutoClickIn, static_cast<int>(delay));
  uint32_t start = platform::nowMs();
  bool stopped = false;
  for (;;) {
    // Taken before the lock: a thread held at a checkpoint while owning it would block suspend,
    // resume and stopAll.
    if (self) self->checkpoint();
    std::unique_lock guard(lock_);
    stopped = stopping_;
    uint32_t elapsed = platform::nowMs() - start;
    if (stopped || elapsed >= delay) break;
    // Wakes at least every 50 ms to pass the checkpoint again, and at once when stopAll notifies.
    platform::waitForMs(wake_, guard, std::min<uint32_t>(delay - elapsed, 50), [&] { return stopping_; });
  }
  if (self) self->checkpoint();  // held by a menu or dialog: the click waits until it is closed
  if (!stopped) {
    clickForPlayer();
    trace(TraceLevel::Info, "%s", langmsg::AutoClick);
  }
  std::lock_guard guard(lock_);
  // A newer auto-click may have been recorded meanwhile, and its entry must stay.
  if (recorded_ == self) recorded_ = nullptr;
  return 0;
}

// The lock is held until the thread is recorded, so even a body with delay 0 cannot clear the
// record before it is set. If the thread does not start, the object is dropped and the earlier
// record stays.
void AutoClicks::start(int32_t delayMs) {
  std::lock_guard guard(lock_);
  reapFinished();
  stopping_ = false;
  auto thread = std::make_unique<platform::EngineThread>();
  uint32_t delay = static_cast<uint32_t>(std::max(delayMs, 0));
  if (!thread->start([this, delay] { return body(delay); })) return;
  recorded_ = thread.get();
  threads_.push_back(std::move(thread));
}

void AutoClicks::suspend() {
  std::lock_guard guard(lock_);
  if (recorded_) recorded_->suspend();
}

void AutoClicks::resume() {
  std::lock_guard guard(lock_);
  if (recorded_) recorded_->resume();
}

void AutoClicks::stopAll() {
  std::vector<std::unique_ptr<platform::EngineThread>> threads;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    // A suspended thread would stay at its checkpoint and the join below would never return.
    for (auto& t : threads_) t->resume();
    threads = std::move(threads_);
    threads_.clear();
  }
  wake_.notify_all();
  // Joined without the lock, because each body takes it once more before it ends.
  for (auto& t : threads) t->join();
  std::lock_guard guard(lock_);
  recorded_ = nullptr;
  stopping_ = false;
}

void suspendAutoClick() { engine().autoClicks.suspend(); }
