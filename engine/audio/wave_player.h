// The player of one sound file held in memory: it opens the file, converts compressed data to PCM
// through the codec registry, and streams the PCM into a mixer buffer used as a ring of
// one-second chunks. Each player belongs to its sound thread; only the level is shared (with the
// fade timer) and kept under the player's own lock.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/sound_file.h"
#include "platform/codecs.h"
#include "platform/mixer.h"

constexpr uint32_t kChunkBytes = 176400;             // one second of 44.1 kHz stereo 16-bit PCM
constexpr uint32_t kRingBytes = 8 * kChunkBytes;     // the size of every sound's buffer

// The conversion of one sound's data to PCM.
struct AudioCodec {
  platform::WaveFormat source;
  platform::PcmFormat pcm;
  std::unique_ptr<platform::PcmDecoder> stream;  // null for PCM data
  bool open = false;
};

class WavePlayer {
 public:
  enum State : int { Playing = 0, LastWritten = 1, Paused = 2, Stopped = 3 };
  enum class Refill { Wrote, Waiting, Finished };

  // Opens the sound in `file` (kept by the caller while the player lives); writes the trace line
  // "%s(%s)再生". 0, or a soundfail number.
  int open(const uint8_t* file, size_t size, const char* fileName);
  // Creates the buffer, writes the first chunk and plays it: streaming when more data follows,
  // once when the whole sound fitted in the first chunk (then it never loops). `notice` wakes
  // the sound thread when room it waits for has been played. False when there is no buffer.
  bool startPlayback(bool loop, int level, std::function<void()> notice);
  // Writes the next chunk when there is room for it. Waiting: the chunk stays pending and the
  // notice will fire once there is room. Finished: a sound that does not loop has been heard.
  Refill refill();
  bool pause();   // only while playing; the position is kept
  bool resume();  // only while paused
  void stop();    // stops and frees the buffer

  int state() const { return state_; }
  void setStopped() { state_ = Stopped; }
  int level();
  void setLevel(int level);
  // The sound's bytes of PCM written and heard (tests and the debug tools).
  uint64_t heardBytes() const;
  const AudioCodec& codec() const { return codec_; }
  const platform::PcmFormat& pcmFormat() const { return codec_.pcm; }
  platform::SoundBuffer* buffer() const { return buffer_.get(); }

 private:
  // Takes the next piece of source into `pending_`; sets LastWritten at the end of the data.
  void takePiece();

  AudioCodec codec_;
  SoundData data_;
  const uint8_t* file_ = nullptr;
  size_t consumed_ = 0;  // source bytes (PCM) or PCM bytes produced (compressed)
  std::vector<uint8_t> pcm_;
  const uint8_t* pending_ = nullptr;
  uint32_t pendingBytes_ = 0;
  bool loop_ = false;
  bool streaming_ = false;
  int state_ = Stopped;
  int stateBeforePause_ = Playing;
  uint64_t dataEnd_ = 0;  // written total at the end of the data, once it is all written
  uint64_t passBytes_ = 0;  // written since the data last started from its beginning
  std::shared_ptr<platform::SoundBuffer> buffer_;
  mutable std::mutex levelLock_;  // the level, and the buffer while others read it
  int level_ = 128;
};
