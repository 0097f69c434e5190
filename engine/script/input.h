// The input record: flags that the window procedure raises on the UI thread and the game thread's
// handlers read and clear, under the record's own lock. Waits for the player sleep on the
// record's condition, so they wake at once when input arrives and cost nothing while idle. The
// engine owns it (`engine().input`).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct InputFlags {
  int32_t click = 0, screenClick = 0, cancel = 0, viewCancel = 0;
  int32_t space = 0, returnKey = 0, backspace = 0;
  int32_t up = 0, down = 0, left = 0, right = 0;
  int32_t historyBack = 0, historyForward = 0;
  int32_t skipMode = 0, skipKey = 0;
  uint8_t typedChar = 0;
};

struct InputSnapshot {
  int32_t x = 0, y = 0;  // pointer position in client coordinates
  int32_t up = 0, down = 0, left = 0, right = 0, historyForward = 0, historyBack = 0;
  int32_t click = 0;    // click, Space or Return
  int32_t cancel = 0;   // cancel or view cancel
  int32_t advance = 0;  // skip mode, screen click, Space or Return
  int32_t backspace = 0;
  uint8_t typedChar = 0;
};

class InputRecord {
 public:
  void read(InputSnapshot& out);
  // Clears every flag; non-zero when up, down, left, right, Space, Return or view cancel was pending.
  int32_t clear();

  // Raising flags (UI thread, or the automation runner standing in for the player). `change`
  // modifies the flags under the lock and then wakes every waiter.
  void change(void (*change)(InputFlags& flags, void* context), void* context);
  // Copy of the flags, for tests and the skip rules.
  InputFlags flags();

  // The pointer position that `read` reports. The window procedure keeps it current.
  void setPointerPosition(int32_t x, int32_t y);
  void pointerPosition(int32_t& x, int32_t& y) const;

  // Waits up to `ms` engine milliseconds, returning early when input is raised or `wakeWaiters`
  // is called (timers that need the waiter to redraw). This replaces the polling sleeps of waits.
  void waitForInput(uint32_t ms);
  void wakeWaiters();

  // Waits for the player (a page end, a click wait, a choice, a text input, a module screen): like
  // waitForInput, and it also marks the game as waiting for the player until input next changes,
  // which is when the automation runner performs its next action. When the wait begins, the
  // engine's window host is told (playerWaitBegan), so that the UI thread wakes up for it.
  void waitForPlayer(uint32_t ms);
  bool playerIsWaiting() const;
  // Counts the calls of waitForPlayer: a wait that the game entered after a given moment shows the
  // game has run since then.
  uint64_t playerWaitsEntered() const { return waitsEntered_.load(); }
  // The automation runner has answered the current wait: the next action waits for the next wait,
  // which only begins once the game has read the input (read or clear) after the answer.
  void playerWaitAnswered();

  // 1 while the main window is the active window (the window procedure keeps it). Any thread.
  std::atomic<int32_t> windowActive{1};

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  InputFlags flags_;
  uint64_t generation_ = 0;  // bumped by every change and wake
  uint64_t lookedAt_ = 0;    // the generation last read or cleared
  uint64_t answeredAt_ = 0;  // the generation of the automation's last answer
  std::atomic<int32_t> pointerX_{0}, pointerY_{0};
  std::atomic<bool> waitingForPlayer_{false};
  std::atomic<uint64_t> waitsEntered_{0};
};
