// Waiting and the mouse: the WAIT tag (a timed wait, a wait on the music position, a click wait),
// the MOUSE tag, the gliding pointer movement and the auto-click threads that click for the
// player after a delay. The engine owns the waits and the auto-clicks (`engine().waits`,
// `engine().autoClicks`). Game thread, except where noted.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class Engine;

namespace platform {
class EngineThread;
}

class Waits {
 public:
  // WAIT: starts the wait the tag text describes, or takes one step of the wait in progress.
  void run(const char* tagText);
  // True while a WAIT of the click kind runs. Any thread.
  bool clickWaitActive() const { return clickWaitRunning_.load(); }
  // Forgets a wait in progress (an interrupt's jump, the back-to-title command, a loaded game),
  // so that the next WAIT starts afresh.
  void forget();

  // The was-read rule of page and click waits: unread skipping is allowed, or the read-text
  // registry holds (the open scenario file, `offset`).
  bool positionWasRead(uint32_t offset) const;
  void markPositionRead(uint32_t offset);

  // The user setting "MsgSkip": non-zero lets skipping pass text that was never read.
  std::atomic<int32_t> msgSkip{0};
  // The delay of the auto-click in ms that MOUSE CLICK= sets, kept until the next CLICK=.
  int32_t mouseClickDelay = 0;

 private:
  enum class Kind : uint8_t { MusicPosition, Time, Click };
  // The WAIT in progress; it lasts across steps and mode switches.
  struct Current {
    bool active = false;
    uint32_t target = 0;    // ms (time), hundredths of a second (music), 1 (click)
    uint32_t start = 0;     // engine ms
    Kind kind = Kind::MusicPosition;
    int32_t wasRead = 0;    // click wait: the position was read before (or unread skipping is allowed)
    uint32_t position = 0;  // click wait: the read position it records
  };
  void start(const char* tagText);
  void startMusicWait(const char* value);
  void continueWait();
  void finish();

  Current current_;
  // Whether a click wait runs, for the UI thread's right click (the wait itself is the game
  // thread's).
  std::atomic<bool> clickWaitRunning_{false};
};

int32_t tagWait(Engine& engine, char* tagText);
int32_t tagMouse(Engine& engine, char* tagText);

// Moves the pointer in a straight line to (x, y) in game-screen coordinates at `speed` pixels per
// second, calling `step` (when given) after each move; 0 when `step` returned 0 and stopped it,
// else 1. Also offered to the extension module.
using GlideStep = int32_t (*)(void* data);
int32_t glidePointer(int32_t x, int32_t y, int32_t speed, GlideStep step, void* data);

// The auto-click threads. Every thread object is kept until its body has returned and it has
// been joined; the recorded one (the latest) is cleared by the thread itself before it ends,
// under the lock, so suspend and resume never reach a thread that has finished.
class AutoClicks {
 public:
  AutoClicks();
  ~AutoClicks();  // ends every thread without clicking
  AutoClicks(const AutoClicks&) = delete;
  AutoClicks& operator=(const AutoClicks&) = delete;

  // Starts a thread that clicks after `delayMs` engine ms and records it as the auto-click thread.
  void start(int32_t delayMs);
  // UI thread: holds and lets go the recorded auto-click thread (menus, dialogs, the hidden
  // message window). A thread that has ended is no longer recorded, so it is never touched.
  void suspend();
  void resume();
  // Ends every auto-click thread without clicking and waits for them.
  void stopAll();

 private:
  int body(uint32_t delay);
  void reapFinished();

  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<std::unique_ptr<platform::EngineThread>> threads_;
  platform::EngineThread* recorded_ = nullptr;
  bool stopping_ = false;
};

// The running engine's suspend: a right click that hides the message window holds the auto-click.
void suspendAutoClick();
