/*
 * Holds the player's input as flags under one lock, with a generation counter that links raising,
 * reading and waiting. Raising input or waking the waiters bumps the counter, and a sleeper
 * returns once it differs from the value seen on entry. Reading leaves the flags set, so a handler
 * must clear them or meet the same input again.
 */
#include "engine/script/input.h"

#include "engine/engine.h"

#include "platform/clock.h"

void InputRecord::read(InputSnapshot& out) {
  std::lock_guard guard(lock_);
  lookedAt_ = generation_;
  out.x = pointerX_.load();
  out.y = pointerY_.load();
  out.up = flags_.up;
  out.down = flags_.down;
  out.left = flags_.left;
  out.right = flags_.right;
  out.historyForward = flags_.historyForward;
  out.historyBack = flags_.historyBack;
  out.click = (flags_.click || flags_.space || flags_.returnKey) ? 1 : 0;
  out.cancel = (flags_.cancel || flags_.viewCancel) ? 1 : 0;
  out.advance = (flags_.skipMode || flags_.screenClick || flags_.space || flags_.returnKey) ? 1 : 0;
  out.backspace = flags_.backspace;
  out.typedChar = flags_.typedChar;
}

int32_t InputRecord::clear() {
  std::lock_guard guard(lock_);
  int32_t pending = flags_.up || flags_.down || flags_.left || flags_.right || flags_.space ||
                    flags_.returnKey || flags_.viewCancel;
  flags_ = InputFlags{};
  lookedAt_ = generation_;
  return pending;
}

// The callback runs with the lock held, so it must not call a method of this record that locks:
// the mutex is not recursive.
void InputRecord::change(void (*change)(InputFlags&, void*), void* context) {
  {
    std::lock_guard guard(lock_);
    change(flags_, context);
    ++generation_;
    waitingForPlayer_.store(false);
  }
  changed_.notify_all();
}

InputFlags InputRecord::flags() {
  std::lock_guard guard(lock_);
  return flags_;
}

void InputRecord::setPointerPosition(int32_t x, int32_t y) {
  pointerX_.store(x);
  pointerY_.store(y);
}

void InputRecord::pointerPosition(int32_t& x, int32_t& y) const {
  x = pointerX_.load();
  y = pointerY_.load();
}

void InputRecord::waitForInput(uint32_t ms) {
  std::unique_lock lock(lock_);
  // Input raised before this point does not cut the wait short.
  uint64_t seen = generation_;
  platform::waitForMs(changed_, lock, ms, [&] { return generation_ != seen; });
}

void InputRecord::wakeWaiters() {
  {
    std::lock_guard guard(lock_);
    // Only the counter moves: the flags and the waiting mark stay, so a wake for a redraw does not
    // count as an answer.
    ++generation_;
  }
  changed_.notify_all();
}

void InputRecord::waitForPlayer(uint32_t ms) {
  std::unique_lock lock(lock_);
  uint64_t seen = generation_;
  waitsEntered_.fetch_add(1);
  // A wait that began before the automation's last answer was read is still the answered one:
  // the next action must wait until the game has seen the answer and waits again.
  if (lookedAt_ >= answeredAt_ && !waitingForPlayer_.exchange(true)) {
    // Told once per wait, however often the short waits repeat, because the exchange finds the
    // mark already set. With an answer at generation 7 and a last look at 6 nothing is marked;
    // after a read at 7 it is.
    engine().windowHost->playerWaitBegan();
  }
  platform::waitForMs(changed_, lock, ms, [&] { return generation_ != seen; });
}

bool InputRecord::playerIsWaiting() const { return waitingForPlayer_.load(); }
void InputRecord::playerWaitAnswered() {
  std::lock_guard guard(lock_);
  answeredAt_ = generation_;
  waitingForPlayer_.store(false);
}

