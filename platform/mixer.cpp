/*
 * Mixes the live sound buffers into 16-bit stereo and keeps their play positions. Buffers register
 * themselves in one shared list, and a single lock guards that list and the buffers' cursors and
 * gains. Time passes in one of two ways: mixAudio renders samples, while advanceAudio moves the
 * same cursors without sound, and framesUntilAudioEvent tells how far it may go before something
 * happens. Both collect the notices that come due under the lock and call them after releasing it.
 * Positions between source frames are 32.32 fixed point, so both ways count the same frames.
 */
#include "platform/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

struct MixerCore {
  std::mutex lock;
  // Not owned: create adds the pointer and the destructor removes it, both under the lock.
  std::vector<SoundBuffer*> buffers;
  std::atomic<uint32_t> master{kMaxMasterVolume};
  // The master level the last block ended on, from which the next block's ramp starts.
  float appliedMaster = 1.0f;
  std::vector<float> mix;
  std::vector<std::function<void()>> notices;

  static void mixBuffer(SoundBuffer& b, float* out, uint32_t frames);
  void mixAll(int16_t* out, uint32_t frames, std::vector<std::function<void()>>& due);
  static void frameAt(const SoundBuffer& b, uint32_t pos, float& left, float& right);

  // Cursor movement alone, for advanceAudio.
  static uint64_t framesLeft(const SoundBuffer& b);
  static uint64_t outputFramesWithin(const SoundBuffer& b, uint64_t sourceFrames);
  static uint64_t outputFramesToReach(const SoundBuffer& b, uint64_t sourceFrames);
  static bool stepCursor(SoundBuffer& b);
  static void advanceCursor(SoundBuffer& b, uint32_t align);
  static void skipBuffer(SoundBuffer& b, uint32_t frames);
  void skipAll(uint32_t frames, std::vector<std::function<void()>>& due);
  uint64_t soonestEvent() const;
};

namespace {

// Never destroyed: buffers held by static objects may go away after every other static.
MixerCore& core() {
  static MixerCore* instance = new MixerCore;
  return *instance;
}

// A step of exactly one source frame per output frame, where no interpolation is needed.
constexpr uint64_t kUnitStep = uint64_t(1) << 32;

// Source positions times 2^32 overflow 64 bits for long buffers.
__extension__ typedef unsigned __int128 Wide;

}  // namespace

// Squares the level for a gentler curve: 64 of 128 gives 0.5 × 0.5 = 0.25. Levels outside 0 to 128
// are clamped.
float levelGain(int level) {
  if (level <= 0) return 0.0f;
  if (level >= 128) return 1.0f;
  float g = static_cast<float>(level) / 128.0f;
  return g * g;
}

std::shared_ptr<SoundBuffer> SoundBuffer::create(const PcmFormat& format, uint32_t bytes) {
  if (format.channels < 1 || format.channels > 2) return nullptr;
  if (format.bits != 8 && format.bits != 16) return nullptr;
  if (format.rate < 1000 || format.rate > 192000) return nullptr;
  uint32_t align = format.blockAlign();
  // Cut to whole frames, so that cursors meet the end exactly: with 4-byte frames, 1003 becomes
  // 1000. Less than one frame is refused below.
  bytes -= bytes % align;
  if (bytes == 0) return nullptr;
  std::shared_ptr<SoundBuffer> b(new SoundBuffer);
  b->format_ = format;
  b->size_ = bytes;
  b->data_.reset(new uint8_t[bytes]);
  // 8-bit samples are unsigned, so their silence is 0x80, not 0.
  std::memset(b->data_.get(), format.bits == 8 ? 0x80 : 0, bytes);
  // Source frames per output frame times 2^32. A source at half the mixer's rate gets 2^31, so
  // each of its frames lasts two output frames.
  b->step_ = (static_cast<uint64_t>(format.rate) << 32) / kMixRate;
  MixerCore& c = core();
  std::lock_guard guard(c.lock);
  // Registered last, once the fields are set, because the mixer can reach the buffer as soon as
  // the lock is free.
  c.buffers.push_back(b.get());
  return b;
}

// Taking the lock waits for a running mix to finish, so the mixer does not use a buffer that is
// being freed.
SoundBuffer::~SoundBuffer() {
  MixerCore& c = core();
  std::lock_guard guard(c.lock);
  c.buffers.erase(std::remove(c.buffers.begin(), c.buffers.end(), this), c.buffers.end());
}

// Copies into the ring as much as fits, in whole frames, and returns the bytes taken, which may be
// fewer than asked or 0. Null data writes silence. With size 1000, write position 900, 600 bytes
// queued and 300 offered, 400 are free: 100 go to the end, 200 to the start, and the write
// position becomes 200.
uint32_t SoundBuffer::write(const void* data, uint32_t length) {
  std::lock_guard guard(core().lock);
  uint32_t align = format_.blockAlign();
  length = std::min(length, size_ - queued_);
  length -= length % align;
  const uint8_t* src = static_cast<const uint8_t*>(data);
  uint32_t first = std::min(length, size_ - write_);
  uint8_t silence = format_.bits == 8 ? 0x80 : 0;
  if (src) {
    std::memcpy(data_.get() + write_, src, first);
    std::memcpy(data_.get(), src + first, length - first);
  } else {
    std::memset(data_.get() + write_, silence, first);
    std::memset(data_.get(), silence, length - first);
  }
  write_ = (write_ + length) % size_;
  queued_ += length;
  written_ += length;
  return length;
}

uint32_t SoundBuffer::freeBytes() const {
  std::lock_guard guard(core().lock);
  return size_ - queued_;
}

uint32_t SoundBuffer::playCursor() const {
  std::lock_guard guard(core().lock);
  return play_;
}

uint32_t SoundBuffer::writeCursor() const {
  std::lock_guard guard(core().lock);
  return write_;
}

uint64_t SoundBuffer::playedTotal() const {
  std::lock_guard guard(core().lock);
  return played_;
}

uint64_t SoundBuffer::writtenTotal() const {
  std::lock_guard guard(core().lock);
  return written_;
}

// Continues from the present cursor. A single play that ran to its end was already rewound by the
// mixer.
void SoundBuffer::play(bool streaming) {
  std::lock_guard guard(core().lock);
  playing_ = true;
  streaming_ = streaming;
}

void SoundBuffer::stop() {
  std::lock_guard guard(core().lock);
  playing_ = false;
}

bool SoundBuffer::playing() const {
  std::lock_guard guard(core().lock);
  return playing_;
}

// Sets only the target; a playing buffer glides to it over the next mixed block.
void SoundBuffer::setGain(float gain) {
  std::lock_guard guard(core().lock);
  gain_ = std::clamp(gain, 0.0f, 1.0f);
}

float SoundBuffer::gain() const {
  std::lock_guard guard(core().lock);
  return gain_;
}

void SoundBuffer::setNotice(std::function<void()> notice) {
  std::lock_guard guard(core().lock);
  notice_ = std::move(notice);
}

// Asks for one notice when `played` bytes have been played. False means that point is already
// reached and no notice was armed; the caller must then act itself. Testing and arming under one
// lock leaves no gap for the mixer to pass the point unseen.
bool SoundBuffer::armNotice(uint64_t played) {
  std::lock_guard guard(core().lock);
  if (played_ >= played) return false;
  noticeAt_ = played;
  noticeArmed_ = true;
  return true;
}

// Reads one frame on the 16-bit scale: an 8-bit sample of 255 becomes 127 × 256 = 32512. Mono goes
// to both sides.
void MixerCore::frameAt(const SoundBuffer& b, uint32_t pos, float& left, float& right) {
  const uint8_t* p = b.data_.get() + pos;
  if (b.format_.bits == 16) {
    int16_t s[2];
    std::memcpy(s, p, b.format_.channels * 2u);
    left = s[0];
    right = b.format_.channels == 2 ? s[1] : s[0];
  } else {
    left = (static_cast<int>(p[0]) - 128) * 256.0f;
    right = b.format_.channels == 2 ? (static_cast<int>(p[1]) - 128) * 256.0f : left;
  }
}

// Adds `frames` output frames of `b` into `out`. The caller holds the mixer's lock.
void MixerCore::mixBuffer(SoundBuffer& b, float* out, uint32_t frames) {
  const uint32_t align = b.format_.blockAlign();
  const float g0 = b.appliedGain_, g1 = b.gain_;
  // The gain moves evenly from the last block's level to the new one, which avoids a click. From 0
  // to 1 over four frames it is 0, 0.25, 0.5, 0.75, and the next block starts at 1. `frames` must
  // not be 0.
  const float dg = (g1 - g0) / static_cast<float>(frames);
  const bool resample = b.step_ != kUnitStep;
  for (uint32_t i = 0; i < frames; ++i) {
    if (b.streaming_) {
      if (b.queued_ < align) break;  // the writer is late: silence, and the cursors hold
    } else if (b.play_ >= b.size_) {
      // The end is noticed on the output frame after the last source frame, and the buffer is
      // rewound for another play.
      b.playing_ = false;
      b.play_ = 0;
      break;
    }
    float l, r;
    frameAt(b, b.play_, l, r);
    if (resample) {
      uint32_t next = b.play_ + align;
      // A stream needs a second queued frame, since the bytes beyond the queue are not the next
      // sound. Without a following frame the present one is held.
      bool have = b.streaming_ ? b.queued_ >= 2 * align : next < b.size_;
      if (have) {
        if (next >= b.size_) next = 0;
        // The fraction of the way to the next frame: a phase of 2^31 gives 0.5, the midpoint.
        float l2, r2, t = static_cast<float>(b.phase_ & 0xffffffffu) * (1.0f / 4294967296.0f);
        frameAt(b, next, l2, r2);
        l += (l2 - l) * t;
        r += (r2 - r) * t;
      }
    }
    float g = g0 + dg * static_cast<float>(i);
    out[2 * i] += l * g;
    out[2 * i + 1] += r * g;
    advanceCursor(b, align);
  }
  b.appliedGain_ = g1;
}

// The caller holds the lock; notices that have come due are collected into `due`.
void MixerCore::mixAll(int16_t* out, uint32_t frames, std::vector<std::function<void()>>& due) {
  mix.assign(static_cast<size_t>(frames) * 2, 0.0f);
  for (SoundBuffer* b : buffers) {
    bool ended = false;
    if (b->playing_) {
      mixBuffer(*b, mix.data(), frames);
      ended = !b->playing_;
    } else {
      // A silent buffer takes a new gain at once, so its next play does not glide from an old
      // level.
      b->appliedGain_ = b->gain_;
    }
    // Also fires when a single play ends short of the requested point, which would otherwise not
    // be reached. It is disarmed before the call, so the notice can arm the next one.
    if (b->noticeArmed_ && b->notice_ && (b->played_ >= b->noticeAt_ || ended)) {
      b->noticeArmed_ = false;
      due.push_back(b->notice_);
    }
  }
  const float m1 = static_cast<float>(master.load()) / kMaxMasterVolume;
  const float m0 = appliedMaster;
  const float dm = (m1 - m0) / static_cast<float>(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    float m = m0 + dm * static_cast<float>(i);
    for (int ch = 0; ch < 2; ++ch) {
      // Limited only after all buffers are summed: two samples of 30000 give 60000, written as
      // 32767.
      float v = std::nearbyint(mix[2 * i + ch] * m);
      out[2 * i + ch] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
  }
  appliedMaster = m1;
}

void mixAudio(int16_t* out, uint32_t frames) {
  if (frames == 0) return;
  MixerCore& c = core();
  std::vector<std::function<void()>> due;
  {
    std::lock_guard guard(c.lock);
    c.mixAll(out, frames, due);
  }
  // The lock is released by now because a notice may call buffer methods that take it, and the
  // mutex is not recursive.
  for (auto& notice : due) notice();
}

// Source frames a playing buffer can still give: a stream what is written and not yet played, a
// single play what is left before the end.
uint64_t MixerCore::framesLeft(const SoundBuffer& b) {
  const uint32_t align = b.format_.blockAlign();
  return b.streaming_ ? b.queued_ / align : (b.size_ - std::min(b.play_, b.size_)) / align;
}

// The most output frames that use up no more than `sourceFrames` source frames.
uint64_t MixerCore::outputFramesWithin(const SoundBuffer& b, uint64_t sourceFrames) {
  // The phase plus all steps must stay below sourceFrames + 1 whole frames, hence the minus one
  // below. From phase 0 with a step of 2^31, one source frame allows 3 output frames; a fourth
  // would use up a second.
  Wide room = (static_cast<Wide>(sourceFrames + 1) << 32) - b.phase_;
  Wide frames = (room - 1) / b.step_;
  return frames > UINT32_MAX ? UINT32_MAX : static_cast<uint64_t>(frames);
}

// The fewest output frames that use up `sourceFrames` source frames.
uint64_t MixerCore::outputFramesToReach(const SoundBuffer& b, uint64_t sourceFrames) {
  if (sourceFrames == 0) return 0;
  Wide need = (static_cast<Wide>(sourceFrames) << 32) - b.phase_;
  // Rounded up: from phase 0 with a step of 2^31, one source frame takes 2 output frames.
  Wide frames = (need + b.step_ - 1) / b.step_;
  return frames > UINT32_MAX ? UINT32_MAX : static_cast<uint64_t>(frames);
}

// Moves the cursor by one output frame's step: the source frames it passes are played (or, for a
// stream, taken from the queue, wrapping round the ring).
void MixerCore::advanceCursor(SoundBuffer& b, uint32_t align) {
  b.phase_ += b.step_;
  // A step above one passes several source frames, counted singly so that the cursor stops exactly
  // where the queue or the buffer ends.
  for (uint64_t n = b.phase_ >> 32; n > 0; --n) {
    if (b.streaming_ && b.queued_ < align) break;
    b.play_ += align;
    b.played_ += align;
    if (b.streaming_) {
      b.queued_ -= align;
      if (b.play_ >= b.size_) b.play_ = 0;
    } else if (b.play_ >= b.size_) {
      break;
    }
  }
  b.phase_ &= 0xffffffffu;
}

// One output frame of mixBuffer's cursor movement; false where mixBuffer stops for this block.
bool MixerCore::stepCursor(SoundBuffer& b) {
  // These tests must match those in mixBuffer, or skipped time would end sounds at other frames
  // than mixed time.
  const uint32_t align = b.format_.blockAlign();
  if (b.streaming_) {
    if (b.queued_ < align) return false;
  } else if (b.play_ >= b.size_) {
    b.playing_ = false;
    b.play_ = 0;
    return false;
  }
  advanceCursor(b, align);
  return true;
}

// Gives the cursors mixBuffer would leave, without visiting every frame. With 10 source frames
// left at a step of one, phase 0 and 100 frames to skip, 9 go in one jump; stepCursor then plays
// the tenth and stops on the next.
void MixerCore::skipBuffer(SoundBuffer& b, uint32_t frames) {
  const uint32_t align = b.format_.blockAlign();
  uint64_t left = framesLeft(b);
  uint32_t done = 0;
  if (left > 1) {
    // While at least one source frame stays, no frame-by-frame check can stop: move in one go.
    uint64_t safe = std::min<uint64_t>(frames, outputFramesWithin(b, left - 1));
    Wide total = b.phase_ + static_cast<Wide>(safe) * b.step_;
    uint64_t consumed = static_cast<uint64_t>(total >> 32);
    b.phase_ = static_cast<uint64_t>(total) & 0xffffffffu;
    b.played_ += consumed * align;
    if (b.streaming_) {
      b.queued_ -= static_cast<uint32_t>(consumed * align);
      b.play_ = static_cast<uint32_t>((b.play_ + consumed * align) % b.size_);
    } else {
      b.play_ += static_cast<uint32_t>(consumed * align);
    }
    done = static_cast<uint32_t>(safe);
  }
  // The last frames before a stream runs dry or a single play ends.
  for (; done < frames; ++done)
    if (!stepCursor(b)) break;
  b.appliedGain_ = b.gain_;
}

// The caller holds the lock; as mixAll, without the sound.
void MixerCore::skipAll(uint32_t frames, std::vector<std::function<void()>>& due) {
  for (SoundBuffer* b : buffers) {
    bool ended = false;
    if (b->playing_) {
      skipBuffer(*b, frames);
      ended = !b->playing_;
    } else {
      b->appliedGain_ = b->gain_;
    }
    if (b->noticeArmed_ && b->notice_ && (b->played_ >= b->noticeAt_ || ended)) {
      b->noticeArmed_ = false;
      due.push_back(b->notice_);
    }
  }
  // Nothing is heard, so the master level jumps to its target without a ramp.
  appliedMaster = static_cast<float>(master.load()) / kMaxMasterVolume;
}

// The caller holds the lock.
uint64_t MixerCore::soonestEvent() const {
  // Stands for no event in sight; it also keeps the result within 32 bits.
  uint64_t soonest = UINT32_MAX;
  for (const SoundBuffer* b : buffers) {
    if (!b->playing_) continue;
    uint64_t left = framesLeft(*b);
    // A single play stops on the frame after its last one; a dry stream only holds.
    if (!b->streaming_) soonest = std::min(soonest, outputFramesToReach(*b, left) + 1);
    else if (left > 0) soonest = std::min(soonest, outputFramesToReach(*b, left));
    if (b->noticeArmed_ && b->notice_) {
      const uint32_t align = b->format_.blockAlign();
      // Bytes still to play, rounded up to whole frames: 10 bytes in 4-byte frames need 3.
      uint64_t need = b->noticeAt_ > b->played_ ? (b->noticeAt_ - b->played_ + align - 1) / align : 0;
      soonest = std::min(soonest, outputFramesToReach(*b, need));
    }
  }
  return soonest;
}

// Returns true when at least one notice was called.
bool advanceAudio(uint32_t frames) {
  if (frames == 0) return false;
  MixerCore& c = core();
  std::vector<std::function<void()>> due;
  {
    std::lock_guard guard(c.lock);
    c.skipAll(frames, due);
  }
  for (auto& notice : due) notice();
  return !due.empty();
}

uint32_t framesUntilAudioEvent() {
  MixerCore& c = core();
  std::lock_guard guard(c.lock);
  // At least 1, so that a caller advancing by the result always moves on.
  return static_cast<uint32_t>(std::max<uint64_t>(c.soonestEvent(), 1));
}

// Needs no lock, as the value is atomic; the next mixed block glides to it.
void setMasterVolume(uint32_t volume) { core().master.store(std::min(volume, kMaxMasterVolume)); }
uint32_t masterVolume() { return core().master.load(); }

int soundBufferCount() {
  MixerCore& c = core();
  std::lock_guard guard(c.lock);
  return static_cast<int>(c.buffers.size());
}

}  // namespace platform
