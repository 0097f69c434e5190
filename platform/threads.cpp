/*
 * Wraps std::thread with a suspend that the thread itself carries out. suspend() only sets a flag,
 * which takes effect when the body calls checkpoint(); resume() clears it and wakes the thread.
 * One lock and one condition variable serve parking, resuming and the end of the body, so each
 * waiter tests its own condition.
 */
#include "platform/threads.h"

#include <system_error>

#include "platform/clock.h"

namespace platform {
namespace {

thread_local EngineThread* currentThread = nullptr;

}  // namespace

EngineThread::~EngineThread() { join(); }

bool EngineThread::start(std::function<int()> body, bool suspended) {
  if (running_.load()) return false;
  // A body that has returned leaves its std::thread joinable, and assigning over that would
  // terminate the program.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard guard(lock_);
    suspended_ = suspended;
    parked_ = false;
  }
  exitCode_.store(0);
  // Set before the thread exists, so that the false stored by a body that ends at once is not
  // overwritten.
  running_.store(true);
  try {
    thread_ = std::thread([this, body = std::move(body)]() {
      currentThread = this;
      checkpoint();  // a thread created suspended waits here for its first resume
      int code = body();
      std::lock_guard guard(lock_);
      // The code is stored first, so whoever sees running() turn false can read the final exit
      // code.
      exitCode_.store(code);
      running_.store(false);
      changed_.notify_all();
    });
  } catch (const std::system_error&) {
    running_.store(false);
    return false;
  }
  return true;
}

void EngineThread::suspend() {
  std::lock_guard guard(lock_);
  suspended_ = true;
}

void EngineThread::resume() {
  std::lock_guard guard(lock_);
  suspended_ = false;
  changed_.notify_all();
}

void EngineThread::checkpoint() {
  std::unique_lock guard(lock_);
  if (!suspended_) return;
  parked_ = true;
  changed_.notify_all();
  changed_.wait(guard, [this] { return !suspended_; });
  parked_ = false;
}

bool EngineThread::parked() {
  std::lock_guard guard(lock_);
  return parked_;
}

// False means that the time ran out or the body ended.
bool EngineThread::waitParked(uint32_t ms) {
  std::unique_lock guard(lock_);
  waitForMs(changed_, guard, ms, [this] { return parked_ || !running_.load(); });
  return parked_;
}

bool EngineThread::waitEnd(uint32_t ms) {
  std::unique_lock guard(lock_);
  return waitForMs(changed_, guard, ms, [this] { return !running_.load(); });
}

void EngineThread::join() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // a thread cannot wait for itself
    return;
  }
  // A parked thread would never end: joining releases a pending suspend first.
  resume();
  thread_.join();
}

EngineThread* currentEngineThread() { return currentThread; }

}  // namespace platform
