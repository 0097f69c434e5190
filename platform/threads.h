// Threads that the engine starts, with the cooperative suspend of the pause handshake: a POSIX
// thread cannot be frozen from outside, so a thread that is asked to suspend parks itself at its
// next safe point (`checkpoint`) and waits there until it is resumed.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class EngineThread {
 public:
  EngineThread() = default;
  ~EngineThread();  // joins
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  // Starts `body` on a new thread; with `suspended`, the body does not begin until resume().
  // Returns false when the thread could not be created.
  bool start(std::function<int()> body, bool suspended = false);

  // Asks the thread to park at its next checkpoint; returns at once. UI thread.
  void suspend();
  // Lets a parked (or not yet started) thread go on. Any thread.
  void resume();
  // Called by the thread itself at safe points: blocks while a suspend is pending.
  void checkpoint();
  // True while the thread sits parked at a checkpoint (or waits to begin). Any thread.
  bool parked();
  // Waits up to `ms` engine milliseconds until the thread is parked or has ended; true when it
  // is parked. Lets the suspending side know that the thread has really stopped.
  bool waitParked(uint32_t ms);

  bool running() const { return running_.load(); }
  // Waits up to `ms` engine milliseconds for the body to return; true when it has.
  bool waitEnd(uint32_t ms);
  // The body's result once it has ended.
  int exitCode() const { return exitCode_.load(); }
  void join();

 private:
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool suspended_ = false;
  bool parked_ = false;
  std::atomic<bool> running_{false};
  std::atomic<int> exitCode_{0};
};

// The EngineThread of the calling thread, or null on a thread the engine did not start this way.
EngineThread* currentEngineThread();

}  // namespace platform
