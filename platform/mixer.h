// The mixer: every sound the engine plays is a SoundBuffer, a ring of PCM bytes whose play cursor
// moves as the mixer consumes it. The mixer sums the playing buffers into 44100 Hz stereo 16-bit
// output, each at its own gain, then applies the master gain that stands in for the system volume.
// Buffers are owned by whoever created them; all operations are safe from any thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/clock.h"

namespace platform {

constexpr uint32_t kMixRate = 44100;        // output frames per second (stereo, 16 bit)
constexpr uint32_t kMaxMasterVolume = 65535;

struct PcmFormat {
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint32_t blockAlign() const { return channels * bits / 8u; }
  uint32_t bytesPerSecond() const { return rate * blockAlign(); }
};

// Gain of a player's level: 0 is silent, 128 full; (level / 128)², so that equal steps of level
// sound like roughly equal steps of loudness. Levels above 128 play at full gain.
float levelGain(int level);

class SoundBuffer {
 public:
  // A silent buffer of `bytes` (rounded down to whole frames), known to the mixer from now on.
  // Null for formats the mixer cannot play (1 or 2 channels, 8 or 16 bits, 1000 to 192000 Hz)
  // or an empty size.
  static std::shared_ptr<SoundBuffer> create(const PcmFormat& format, uint32_t bytes);
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  const PcmFormat& format() const { return format_; }
  uint32_t size() const { return size_; }

  // Copies up to `length` bytes (whole frames) at the write cursor, wrapping, without overwriting
  // sound that has not been played; returns the bytes written. Null data writes silence.
  uint32_t write(const void* data, uint32_t length);
  // Room for write(): the buffer size less what has been written and not yet played.
  uint32_t freeBytes() const;
  uint32_t playCursor() const;
  uint32_t writeCursor() const;
  // Bytes consumed and written since creation; they only grow.
  uint64_t playedTotal() const;
  uint64_t writtenTotal() const;

  // Streaming play plays what was written in order; where the writer has not caught up it plays
  // silence and waits for it (both cursors hold). Single play plays the whole content from the
  // play cursor to the end of the buffer, written or not, and then stops.
  void play(bool streaming);
  void stop();  // the cursors are kept
  bool playing() const;

  // Gain 0 to 1; a change glides over the next mixing block so that it does not click.
  void setGain(float gain);
  float gain() const;

  // `notice` runs (on the mixing thread, once per arming) as soon as playedTotal() reaches
  // `played`, or when a single play stops at the end of the buffer. Writers arm it before they
  // wait for room. armNotice returns false, arming nothing, when `played` has been reached.
  void setNotice(std::function<void()> notice);
  bool armNotice(uint64_t played);

 private:
  SoundBuffer() = default;
  friend struct MixerCore;
  PcmFormat format_;
  uint32_t size_ = 0;
  std::unique_ptr<uint8_t[]> data_;
  // The fields below are guarded by the mixer's lock.
  uint32_t play_ = 0, write_ = 0, queued_ = 0;
  uint64_t played_ = 0, written_ = 0;
  uint64_t step_ = 0, phase_ = 0;  // source frames per output frame, 32.32 fixed point
  bool playing_ = false, streaming_ = false;
  float gain_ = 1.0f, appliedGain_ = 1.0f;
  std::function<void()> notice_;
  uint64_t noticeAt_ = 0;
  bool noticeArmed_ = false;
};

// Mixes `frames` stereo frames of every playing buffer into `out` (interleaved, 16 bit). Called by
// the audio output; tests pull the mixer through it directly.
void mixAudio(int16_t* out, uint32_t frames);

// Moves every playing buffer on by `frames` output frames as mixAudio would (cursors, ends,
// notices and gains alike) without computing any sound: for an output that nobody hears. True
// when a notice ran.
bool advanceAudio(uint32_t frames);
// Output frames until the next thing a listener could see: an armed notice coming due, a single
// play reaching its end, a stream running out of written sound. UINT32_MAX when none is ahead.
uint32_t framesUntilAudioEvent();

// The master volume (0 to 65535, 65535 at start) scales the whole output linearly.
void setMasterVolume(uint32_t volume);
uint32_t masterVolume();

// Waits on `cv` up to `ms` engine milliseconds (wall time scaled by the speed factor) until `done`
// holds. Writers wait for the mixer, which is paced by the output and not by the clock, so unlike
// waitForMs this never moves a virtual clock.
template <class Pred>
bool waitForMixer(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms, Pred done) {
  auto wall = std::chrono::duration<double, std::milli>(wallMsFor(ms));
  return cv.wait_for(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(wall), done);
}

// The number of buffers the mixer knows (the engine's clean-up checks it).
int soundBufferCount();

}  // namespace platform
