#include "platform/stream_feed.h"


namespace platform {

StreamFeeder::~StreamFeeder() { stop(); }

bool StreamFeeder::start(std::shared_ptr<SoundBuffer> buffer, Produce produce, std::function<void()> ended,
                         uint32_t blockBytes) {
  stop();
  if (!buffer || blockBytes == 0) return false;
  buffer_ = std::move(buffer);
  produce_ = std::move(produce);
  ended_ = std::move(ended);
  uint32_t align = buffer_->format().blockAlign();
  blockBytes_ = std::max(align, blockBytes - blockBytes % align);
  {
    std::lock_guard guard(lock_);
    stopping_ = woken_ = paused_ = false;
  }
  buffer_->setNotice([this] { wake(); });
  return thread_.start([this] { return run(); });
}

void StreamFeeder::wake() {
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
        if (ended_) ended_();
        return 0;
      }
      mustWait = buffer_->armNotice(endAt);
    } else {
      uint32_t n = buffer_->write(block.data() + offset, pending);
      offset += n;
      pending -= n;
      if (!started) {
        std::lock_guard guard(lock_);
        if (!paused_) buffer_->play(true);
        started = true;
      }
      if (pending > 0) mustWait = buffer_->armNotice(buffer_->writtenTotal() + pending - buffer_->size());
    }
    if (mustWait) {
      std::unique_lock guard(lock_);
      waitForMixer(changed_, guard, 500, [this] { return woken_ || stopping_; });
      woken_ = false;
    }
  }
}

}  // namespace platform
