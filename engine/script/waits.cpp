#include "engine/script/waits.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

WaitState gWait;
std::atomic<int32_t> gMsgSkip{0};
int32_t gMouseClickDelay = 0;
int32_t gSelectClickDelay = 0;
PointerHooks gPointer;

namespace {

constexpr uint32_t kTimedPollMs = 10;  // a timed wait also watches for pause requests
constexpr uint32_t kMusicPollMs = 5;
constexpr uint32_t kClickPollMs = 50;
constexpr uint32_t kGlideFrameMs = 5;
constexpr int32_t kMousePixelsPerSecond = 1500;

// Whether a click wait runs, for the UI thread's right click (the wait state itself is the game
// thread's).
std::atomic<bool> clickWaitRunning{false};

// Waits that only the player or the music can end answer a pause request where they stand, so
// that the UI thread's handshake (a dialog, a menu) never waits on the player.
void holdForPause() {
  while (getPauseRequest() != 0) {
    answerPause();
    if (platform::EngineThread* self = platform::currentEngineThread()) self->checkpoint();
    waitPauseChange(100);
  }
}

void finishWait() {
  clickWaitRunning.store(false);
  gWait.active = false;
  gWait.target = 0;
  setCommandCode(code::Next);
}

int32_t clampToTarget(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

void startMusicWait(const char* value) {
  size_t length = std::strcspn(value, " >");
  const char* colon = static_cast<const char*>(std::memchr(value, ':', length));
  if (colon) {
    // m:s:c; a value with a single colon is read as m:s.
    const char* second = static_cast<const char*>(std::memchr(colon + 1, ':', length - (colon + 1 - value)));
    int64_t m = readValue(value, nullptr);
    int64_t s = readValue(colon + 1, nullptr);
    int64_t c = second ? readValue(second + 1, nullptr) : 0;
    gWait.target = static_cast<uint32_t>(clampToTarget((60 * m + s) * 100 + c));
    trace(0, langmsg::BgmWaitUntil, static_cast<int>(gWait.target * 10));
  } else {
    gWait.target = static_cast<uint32_t>(clampToTarget(int64_t{readValue(value, nullptr)} * 100));
    trace(0, langmsg::BgmWaitUntilNl, static_cast<int>(gWait.target * 10));
  }
  gWait.kind = 0;
}

void startWait(const char* t) {
  gWait.active = true;
  if (const char* speed = findKey(t, "SPEED=")) {
    int32_t ms = readValue(speed, nullptr);
    // A zero or negative time passes after the first millisecond.
    gWait.target = gEngine.textSkipFlag.load() ? 1 : static_cast<uint32_t>(std::max(ms, 0));
    trace(0, langmsg::WaitMs, static_cast<int>(gWait.target));
    gWait.start = platform::nowMs();
    gWait.kind = 1;
  } else if (const char* bgm = findKey(t, "BGM=")) {
    startMusicWait(bgm);
  } else {
    if (findKey(t, "CLICK")) trace(0, "%s", langmsg::ClickWait);
    // The bare form is a click wait too, and asks the same was-read question.
    gWait.position = gEngine.readPos;
    gWait.wasRead = positionWasRead(gWait.position) ? 1 : 0;
    gWait.target = 1;
    gWait.kind = 2;
    clickWaitRunning.store(true);
  }
}

void continueWait() {
  switch (gWait.kind) {
    case 0: {
      int64_t position = systemValue("_SYS_BGMTIME");
      if (position >= gWait.target) {
        trace(0, "%s", langmsg::BgmWaitPassed);
        finishWait();
        clearInput();
        return;
      }
      holdForPause();
      waitForInput(kMusicPollMs);
      return;
    }
    case 1: {
      uint32_t elapsed = platform::nowMs() - gWait.start;
      // A pause request ends a timed wait early, so that the handshake can finish.
      if (elapsed > gWait.target || getPauseRequest() != 0) {
        finishWait();
        return;
      }
      waitForInput(std::min(gWait.target - elapsed + 1, kTimedPollMs));
      return;
    }
    default: {
      InputSnapshot input;
      readInput(input);
      bool clicked = input.click || (gEngine.textSkipFlag.load() && gWait.wasRead);
      if (!clicked) {
        holdForPause();
        waitForPlayer(kClickPollMs);
        return;
      }
      markPositionRead(gWait.position);
      trace(0, "%s", langmsg::ClickWaitPassed);
      finishWait();
      clearInput();
      return;
    }
  }
}

void setPointer(int32_t x, int32_t y) {
  setPointerPosition(x, y);
  if (gPointer.warp) gPointer.warp(x, y);
}

void clickForPlayer() {
  if (gPointer.click) {
    gPointer.click();
    return;
  }
  int32_t x, y;
  pointerPosition(x, y);
  platform::WindowEvent event;
  event.x = x;
  event.y = y;
  event.button = 1;
  event.type = platform::WindowEvent::MouseDown;
  applyWindowEvent(event);
  event.type = platform::WindowEvent::MouseUp;
  applyWindowEvent(event);
}

// The auto-click threads. Every thread object is kept until its body has returned and it has
// been joined; the recorded one is cleared by the thread itself before it ends, under the lock,
// so suspend and resume never reach a thread that has finished.
struct AutoClicks {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::unique_ptr<platform::EngineThread>> threads;
  platform::EngineThread* recorded = nullptr;
  bool stopping = false;
};
AutoClicks& autoClicks() {
  static AutoClicks instance;
  return instance;
}

void reapFinished(AutoClicks& a) {
  std::erase_if(a.threads, [](const std::unique_ptr<platform::EngineThread>& t) {
    if (t->running()) return false;
    t->join();
    return true;
  });
}

int autoClickBody(uint32_t delay) {
  AutoClicks& a = autoClicks();
  platform::EngineThread* self = platform::currentEngineThread();
  trace(0, langmsg::AutoClickIn, static_cast<int>(delay));
  uint32_t start = platform::nowMs();
  bool stopped = false;
  for (;;) {
    if (self) self->checkpoint();
    std::unique_lock guard(a.lock);
    stopped = a.stopping;
    uint32_t elapsed = platform::nowMs() - start;
    if (stopped || elapsed >= delay) break;
    platform::waitForMs(a.wake, guard, std::min<uint32_t>(delay - elapsed, 50), [&] { return a.stopping; });
  }
  if (self) self->checkpoint();  // held by a menu or dialog: the click waits until it is closed
  if (!stopped) {
    clickForPlayer();
    trace(0, "%s", langmsg::AutoClick);
  }
  std::lock_guard guard(a.lock);
  if (a.recorded == self) a.recorded = nullptr;
  return 0;
}

}  // namespace

bool positionWasRead(uint32_t offset) {
  return gMsgSkip.load() != 0 || engine().readTexts.wasRead(gEngine.openFileName.data(), offset);
}

void markPositionRead(uint32_t offset) { engine().readTexts.markRead(gEngine.openFileName.data(), offset); }

int32_t tagWait(char* t) {
  if (!gWait.active) {
    startWait(t);
    return 0;
  }
  continueWait();
  return 0;
}

bool clickWaitActive() { return clickWaitRunning.load(); }

void resetWaitState() {
  clickWaitRunning.store(false);
  gWait = WaitState{};
}

int32_t tagMouse(char* t) {
  const char* gx = findKey(t, "GX=");
  const char* gy = findKey(t, "GY=");
  int32_t x = gx ? readValue(gx, nullptr) : -1;
  int32_t y = gy ? readValue(gy, nullptr) : -1;
  if (const char* p = findKey(t, "CLICK=")) gMouseClickDelay = readValue(p, nullptr);
  if (findKey(t, "RESET")) {
    gEngine.textSkipFlag.store(0);
    changeInput(
        [](InputFlags& f, void*) {
          f.skipKey = 0;
          f.skipMode = 0;
        },
        nullptr);
    clearInput();
  }
  if (gx && gy) {
    // The window's client area is the game screen, so window and screen points are the same.
    glidePointer(x, y, kMousePixelsPerSecond, nullptr, nullptr);
    if (gMouseClickDelay != 0) startAutoClick(gMouseClickDelay);
  }
  setCommandCode(code::Next);
  return 0;
}

int32_t glidePointer(int32_t x, int32_t y, int32_t speed, GlideStep step, void* data) {
  trace(0, langmsg::PointerMove, static_cast<int>(x), static_cast<int>(y));
  int32_t fromX, fromY;
  pointerPosition(fromX, fromY);
  double dx = static_cast<double>(x) - fromX, dy = static_cast<double>(y) - fromY;
  auto distance = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
  uint32_t duration = speed > 0 ? static_cast<uint32_t>(std::llround(distance * 1000.0 / speed)) : 0;
  uint32_t start = platform::nowMs();
  for (;;) {
    uint32_t t = platform::nowMs() - start;
    bool done = t >= duration;
    double share = done ? 1.0 : static_cast<double>(t) / duration;
    setPointer(done ? x : fromX + static_cast<int32_t>(std::lround(dx * share)),
               done ? y : fromY + static_cast<int32_t>(std::lround(dy * share)));
    if (step && step(data) == 0) return 0;
    if (done) return 1;
    // One move per few milliseconds instead of spinning the processor for the whole glide.
    platform::sleepMs(std::min(kGlideFrameMs, duration - t));
  }
}

void startAutoClick(int32_t delayMs) {
  AutoClicks& a = autoClicks();
  std::lock_guard guard(a.lock);
  reapFinished(a);
  a.stopping = false;
  auto thread = std::make_unique<platform::EngineThread>();
  uint32_t delay = static_cast<uint32_t>(std::max(delayMs, 0));
  if (!thread->start([delay] { return autoClickBody(delay); })) return;
  a.recorded = thread.get();
  a.threads.push_back(std::move(thread));
}

void suspendAutoClick() {
  AutoClicks& a = autoClicks();
  std::lock_guard guard(a.lock);
  if (a.recorded) a.recorded->suspend();
}

void resumeAutoClick() {
  AutoClicks& a = autoClicks();
  std::lock_guard guard(a.lock);
  if (a.recorded) a.recorded->resume();
}

void stopAutoClicks() {
  AutoClicks& a = autoClicks();
  std::vector<std::unique_ptr<platform::EngineThread>> threads;
  {
    std::lock_guard guard(a.lock);
    a.stopping = true;
    for (auto& t : a.threads) t->resume();
    threads = std::move(a.threads);
    a.threads.clear();
  }
  a.wake.notify_all();
  for (auto& t : threads) t->join();
  std::lock_guard guard(a.lock);
  a.recorded = nullptr;
  a.stopping = false;
}
