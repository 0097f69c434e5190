/*
 * Passes messages to a receiver through a deque guarded by one mutex. A posted item is dropped
 * once taken, while a sent item stays shared between its sender and current_ until reply, the next
 * take or close finishes it. The wake hook is read under the lock but called after its release, so
 * a hook may itself use the queue.
 */
#include "platform/message_queue.h"

#include "platform/clock.h"

namespace platform {

struct MessageQueue::Item {
  Message message;
  bool isSend = false;
  bool answered = false;
  intptr_t result = 0;
  intptr_t fallback = 0;
  // One condition per item, so an answer wakes only the sender of that item.
  std::condition_variable done;

  // Called under the queue's lock.
  void finish(intptr_t value) {
    result = value;
    answered = true;
    done.notify_all();
  }
};

void MessageQueue::post(const Message& message) {
  void (*hook)() = nullptr;
  {
    std::lock_guard guard(lock_);
    if (closed_) return;
    auto item = std::make_shared<Item>();
    item->message = message;
    items_.push_back(std::move(item));
    hook = wakeHook_;
  }
  arrived_.notify_all();
  if (hook) hook();
}

intptr_t MessageQueue::send(const Message& message, intptr_t fallback) {
  std::unique_lock guard(lock_);
  if (closed_ || receiver_ == std::this_thread::get_id()) return fallback;
  auto item = std::make_shared<Item>();
  item->message = message;
  item->isSend = true;
  item->fallback = fallback;
  items_.push_back(item);
  void (*hook)() = wakeHook_;
  guard.unlock();
  arrived_.notify_all();
  if (hook) hook();
  guard.lock();
  // The predicate is tested under the lock before sleeping, so an answer given between the unlock
  // above and this wait is not lost.
  item->done.wait(guard, [&] { return item->answered; });
  return item->result;
}

std::optional<Message> MessageQueue::take(uint32_t ms) {
  std::unique_lock guard(lock_);
  // A sent message left unanswered would hold its sender for ever: it gets its fallback.
  if (current_) {
    current_->finish(current_->fallback);
    current_.reset();
  }
  auto ready = [this] { return !items_.empty() || woken_; };
  if (ms > 0) {
    waitForMs(arrived_, guard, ms, ready);
  }
  // Cleared even when a message is returned, so one wake ends at most one wait.
  woken_ = false;
  if (items_.empty()) return std::nullopt;
  std::shared_ptr<Item> item = std::move(items_.front());
  items_.pop_front();
  // Only a sent item becomes current_; a reply after a posted message finds it null and does
  // nothing.
  if (item->isSend) current_ = item;
  return item->message;
}

void MessageQueue::reply(intptr_t result) {
  std::lock_guard guard(lock_);
  if (!current_) return;
  current_->finish(result);
  current_.reset();
}

void MessageQueue::bindReceiver() {
  std::lock_guard guard(lock_);
  receiver_ = std::this_thread::get_id();
}

void MessageQueue::wake() {
  void (*hook)() = nullptr;
  {
    std::lock_guard guard(lock_);
    woken_ = true;
    hook = wakeHook_;
  }
  arrived_.notify_all();
  if (hook) hook();
}

void MessageQueue::setWakeHook(void (*hook)()) {
  std::lock_guard guard(lock_);
  wakeHook_ = hook;
}

void MessageQueue::close() {
  std::lock_guard guard(lock_);
  closed_ = true;
  if (current_) current_->finish(current_->fallback);
  current_.reset();
  // Each waiting sender holds its own reference, so its item outlives the clearing of the deque.
  for (auto& item : items_)
    if (item->isSend) item->finish(item->fallback);
  items_.clear();
  woken_ = true;
  arrived_.notify_all();
}

void MessageQueue::open() {
  std::lock_guard guard(lock_);
  closed_ = false;
  woken_ = false;
}

}  // namespace platform
