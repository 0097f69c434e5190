#include "engine/script/input.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"

namespace {

std::mutex inputLock;
std::condition_variable inputChanged;
InputFlags flags;
uint64_t generation = 0;  // bumped by every change and wake
uint64_t lookedAt = 0;    // the generation last read or cleared
uint64_t answeredAt = 0;  // the generation of the automation's last answer
std::atomic<int32_t> pointerX{0}, pointerY{0};
std::atomic<bool> waitingForPlayer{false};
std::atomic<void (*)()> playerWaitListener{nullptr};

}  // namespace

void readInput(InputSnapshot& out) {
  std::lock_guard guard(inputLock);
  lookedAt = generation;
  out.x = pointerX.load();
  out.y = pointerY.load();
  out.up = flags.up;
  out.down = flags.down;
  out.left = flags.left;
  out.right = flags.right;
  out.historyForward = flags.historyForward;
  out.historyBack = flags.historyBack;
  out.click = (flags.click || flags.space || flags.returnKey) ? 1 : 0;
  out.cancel = (flags.cancel || flags.viewCancel) ? 1 : 0;
  out.advance = (flags.skipMode || flags.screenClick || flags.space || flags.returnKey) ? 1 : 0;
  out.backspace = flags.backspace;
  out.typedChar = flags.typedChar;
}

int32_t clearInput() {
  std::lock_guard guard(inputLock);
  int32_t pending = flags.up || flags.down || flags.left || flags.right || flags.space ||
                    flags.returnKey || flags.viewCancel;
  flags = InputFlags{};
  lookedAt = generation;
  return pending;
}

void changeInput(void (*change)(InputFlags&, void*), void* context) {
  {
    std::lock_guard guard(inputLock);
    change(flags, context);
    ++generation;
    waitingForPlayer.store(false);
  }
  inputChanged.notify_all();
}

InputFlags inputFlags() {
  std::lock_guard guard(inputLock);
  return flags;
}

void setPointerPosition(int32_t x, int32_t y) {
  pointerX.store(x);
  pointerY.store(y);
}

void pointerPosition(int32_t& x, int32_t& y) {
  x = pointerX.load();
  y = pointerY.load();
}

void waitForInput(uint32_t ms) {
  std::unique_lock lock(inputLock);
  uint64_t seen = generation;
  platform::waitForMs(inputChanged, lock, ms, [&] { return generation != seen; });
}

void wakeInputWaiters() {
  {
    std::lock_guard guard(inputLock);
    ++generation;
  }
  inputChanged.notify_all();
}

void waitForPlayer(uint32_t ms) {
  std::unique_lock lock(inputLock);
  uint64_t seen = generation;
  // A wait that began before the automation's last answer was read is still the answered one:
  // the next action must wait until the game has seen the answer and waits again.
  if (lookedAt >= answeredAt && !waitingForPlayer.exchange(true)) {
    if (auto listener = playerWaitListener.load()) listener();
  }
  platform::waitForMs(inputChanged, lock, ms, [&] { return generation != seen; });
}

bool playerIsWaiting() { return waitingForPlayer.load(); }
void playerWaitAnswered() {
  std::lock_guard guard(inputLock);
  answeredAt = generation;
  waitingForPlayer.store(false);
}

void setPlayerWaitListener(void (*listener)()) { playerWaitListener.store(listener); }
