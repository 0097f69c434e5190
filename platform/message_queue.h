// Message queues between threads: the main window's queue, answered on the UI thread, and one
// per sound thread. `post` enqueues and returns; `send` enqueues and waits for the answer.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

struct Message {
  uint32_t id = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

class MessageQueue {
 public:
  // Enqueues and wakes the receiver. Any thread.
  void post(const Message& message);
  // Enqueues and waits until the receiver has answered with `reply`. Must not be called from the
  // receiving thread itself (it would wait for ever); such a call is answered with `fallback`.
  intptr_t send(const Message& message, intptr_t fallback = 0);

  // Receiver side: takes the next message, waiting at most `ms` engine milliseconds (0: no wait).
  // A sent message is answered with `reply` before the next `take`; one left unanswered gets
  // its fallback at that `take`, so its sender never waits for ever.
  std::optional<Message> take(uint32_t ms);
  void reply(intptr_t result);

  // The thread that takes messages; `send` from it answers `fallback` at once.
  void bindReceiver();
  // Wakes a receiver waiting in `take` without a message (for example on shutdown).
  void wake();
  // Shutdown: answers every waiting and later `send` with its fallback and drops queued posts,
  // so that no sender waits for a receiver that has gone. `open` undoes it.
  void close();
  void open();
  // Called when new items arrive, in addition to the condition (the main window wakes SDL).
  void setWakeHook(void (*hook)());

 private:
  struct Item;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::shared_ptr<Item>> items_;
  std::shared_ptr<Item> current_;
  std::thread::id receiver_;
  bool woken_ = false;
  bool closed_ = false;
  void (*wakeHook_)() = nullptr;
};

}  // namespace platform
