// A thread that keeps a streaming SoundBuffer filled from a producer, for the sounds that are not
// files in memory: CD audio and MIDI. The producer runs on the feeder's thread only.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/mixer.h"
#include "platform/threads.h"

namespace platform {

class StreamFeeder {
 public:
  // Writes up to `bytes` bytes (whole frames of the buffer's format) into `out`; 0 ends the stream.
  using Produce = std::function<uint32_t(uint8_t* out, uint32_t bytes)>;

  StreamFeeder();
  ~StreamFeeder();  // stops
  StreamFeeder(const StreamFeeder&) = delete;
  StreamFeeder& operator=(const StreamFeeder&) = delete;

  // Starts the thread: it fills `buffer` in blocks of `blockBytes`, plays it from the first block
  // on and, once the producer has ended and everything written has been heard, calls `ended` on
  // its own thread and finishes. False when the thread cannot start.
  bool start(std::shared_ptr<SoundBuffer> buffer, Produce produce, std::function<void()> ended,
             uint32_t blockBytes);
  // Stops the sound and waits for the thread; `ended` is not called. Any thread but the feeder's.
  void stop();
  void pause();
  void resume();
  bool active() const { return thread_.running(); }
  // Bytes of the stream heard so far.
  uint64_t playedBytes() const;
  SoundBuffer* buffer() const { return buffer_.get(); }
  // True while the thread has written all it can for now (its buffer is full, or the stream
  // has ended), or is not running.
  bool filled() const { return filled_.load() || !thread_.running(); }

 private:
  int run();
  void wake();
  std::shared_ptr<SoundBuffer> buffer_;
  Produce produce_;
  std::function<void()> ended_;
  uint32_t blockBytes_ = 0;
  EngineThread thread_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool stopping_ = false, woken_ = false, paused_ = false;
  std::atomic<bool> filled_{false};
};

// Waits up to `ms` engine milliseconds until every running feeder is filled, so that a test
// can pull the mixer without running ahead of the writers.
bool waitForStreamsFilled(uint32_t ms);

}  // namespace platform
