/*
 * Runs a thread for each started feeder that pulls blocks from a producer and writes them into a
 * SoundBuffer. When a block does not fit, run() arms a notice at a play position and sleeps until
 * wake(), resume() or stop() rouses it. lock_ guards the stopping, woken and paused flags, while
 * buffer_, produce_ and ended_ are replaced only in start(), after the old thread has been joined.
 * A global list of feeders lets waitForStreamsFilled() watch them together.
 */
#include "platform/stream_feed.h"

#include <algorithm>


namespace platform {
namespace {

// Every feeder, for waitForStreamsFilled. Never destroyed, like the mixer.
struct FeederList {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<const StreamFeeder*> feeders;
};
FeederList& feederList() {
  static FeederList* instance = new FeederList;
  return *instance;
}

// Wakes waiters only when the flag turns from false to true. Taking the list's lock first keeps
// the notice from falling between a waiter's check and its sleep.
void noteFilled(std::atomic<bool>& flag, bool value) {
  if (flag.exchange(value) == value || !value) return;
  FeederList& list = feederList();
  std::lock_guard guard(list.lock);
  list.changed.notify_all();
}

}  // namespace

bool waitForStreamsFilled(uint32_t ms) {
  FeederList& list = feederList();
  std::unique_lock guard(list.lock);
  return waitForMixer(list.changed, guard, ms, [&] {
    return std::all_of(list.feeders.begin(), list.feeders.end(), [](const StreamFeeder* f) { return f->filled(); });
  });
}

StreamFeeder::StreamFeeder() {
  FeederList& list = feederList();
  std::lock_guard guard(list.lock);
  list.feeders.push_back(this);
}

StreamFeeder::~StreamFeeder() {
  stop();
  FeederList& list = feederList();
  std::lock_guard guard(list.lock);
  list.feeders.erase(std::find(list.feeders.begin(), list.feeders.end(), this));
  list.changed.notify_all();
}

bool StreamFeeder::start(std::shared_ptr<SoundBuffer> buffer, Produce produce, std::function<void()> ended,
                         uint32_t blockBytes) {
  stop();
  if (!buffer || blockBytes == 0) return false;
  buffer_ = std::move(buffer);
  produce_ = std::move(produce);
  ended_ = std::move(ended);
  uint32_t align = buffer_->format().blockAlign();
  // Rounds down to whole frames, but never to nothing: with 4-byte frames, 1001 becomes 1000 and 3
  // becomes 4.
  blockBytes_ = std::max(align, blockBytes - blockBytes % align);
  {
    std::lock_guard guard(lock_);
    stopping_ = woken_ = paused_ = false;
  }
  filled_ = false;
  buffer_->setNotice([this] { wake(); });
  return thread_.start([this] { return run(); });
}

void StreamFeeder::wake() {
  filled_ = false;  // before the thread wakes, so that a waiter never sees a stale "filled"
  std::lock_guard guard(lock_);
  woken_ = true;
  changed_.notify_all();
}

void StreamFeeder::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    changed_.notify_all();
  }
  // The thread must be gone before the buffer is stopped, or its first block could still start
  // playback afterwards.
  thread_.join();
  if (buffer_) {
    buffer_->stop();
    buffer_->setNotice(nullptr);
  }
}

void StreamFeeder::pause() {
  std::lock_guard guard(lock_);
  paused_ = true;
  if (buffer_) buffer_->stop();
}

void StreamFeeder::resume() {
  std::lock_guard guard(lock_);
  if (!paused_) return;
  paused_ = false;
  if (buffer_) buffer_->play(true);
  woken_ = true;
  changed_.notify_all();
}

uint64_t StreamFeeder::playedBytes() const { return buffer_ ? buffer_->playedTotal() : 0; }

int StreamFeeder::run() {
  std::vector<uint8_t> block(blockBytes_);
  uint32_t pending = 0, offset = 0;
  bool producerEnded = false, started = false;
  uint64_t endAt = 0;
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (stopping_) return 0;
    }
    bool mustWait = false;
    if (!producerEnded && pending == 0) {
      pending = produce_(block.data(), blockBytes_);
      offset = 0;
      if (pending == 0) {
        producerEnded = true;
        endAt = buffer_->writtenTotal();
      }
    }
    if (producerEnded) {
      if (buffer_->playedTotal() >= endAt || !started) {
        buffer_->stop();
        noteFilled(filled_, true);
        if (ended_) ended_();
        return 0;
      }
      mustWait = buffer_->armNotice(endAt);
      noteFilled(filled_, true);
    } else {
      uint32_t n = buffer_->write(block.data() + offset, pending);
      offset += n;
      pending -= n;
      if (!started) {
        std::lock_guard guard(lock_);
        // When paused before the first block, playing is left to resume().
        if (!paused_) buffer_->play(true);
        started = true;
      }
      // Asks for the position at which the rest will fit: with 10000 bytes written, 1000 pending
      // and a buffer of 8000, 3000 must have been played.
      if (pending > 0) mustWait = buffer_->armNotice(buffer_->writtenTotal() + pending - buffer_->size());
      noteFilled(filled_, mustWait);
    }
    if (mustWait) {
      std::unique_lock guard(lock_);
      // A wake that comes before this wait is not lost, since woken_ stays set until it is cleared
      // below. The limit of 500 makes the loop look again even without one.
      waitForMixer(changed_, guard, 500, [this] { return woken_ || stopping_; });
      woken_ = false;
    }
  }
}

}  // namespace platform
