/*
 * Turns one sound file into PCM and feeds it to a ring buffer in chunks. After open, startPlayback
 * writes the first chunk, and the owner then calls refill repeatedly: takePiece fetches a piece,
 * and refill writes it or leaves it pending until the ring has room. The state moves from Playing
 * to LastWritten at the end of the data, and back when a loop restarts. The level lock covers the
 * level and the replacement of the buffer pointer, not the streaming fields.
 */
#include "engine/audio/wave_player.h"

#include "engine/audio/audio_texts.h"
#include "engine/engine.h"
#include "engine/core/report.h"
#include "platform/main_window.h"
#include "platform/sjis.h"

int WavePlayer::open(const uint8_t* file, size_t size, const char* fileName) {
  int r = parseSoundFile(file, size, data_);
  if (r != soundfail::None) return r;
  file_ = file;
  codec_.source = data_.format;
  const char* name = data_.plainOgg ? "Ogg Vorbis" : platform::codecName(data_.format.tag);
  trace(TraceLevel::Info, audiomsg::Playing, fileName, name ? name : "");
  const uint8_t* data = file + data_.start;
  if (data_.plainOgg) {
    codec_.stream = platform::openOggDecoder(data, data_.length);
  } else if (data_.format.tag == platform::wave_tag::Pcm) {
    codec_.pcm = {data_.format.channels, data_.format.rate, data_.format.bits};
    uint32_t align = codec_.pcm.blockAlign();
    // Drops a trailing partial sample block: with 4-byte blocks, 1003 bytes become 1000.
    if (align > 0) data_.length -= data_.length % align;
    codec_.open = true;
    return soundfail::None;
  } else {
    codec_.stream = platform::openDecoder(data_.format, data, data_.length);
  }
  if (!codec_.stream) return soundfail::NoCodec;
  codec_.pcm = codec_.stream->format();
  codec_.open = true;
  pcm_.resize(kChunkBytes);
  return soundfail::None;
}

bool WavePlayer::startPlayback(bool loop, int level, std::function<void()> notice) {
  auto buffer = platform::SoundBuffer::create(codec_.pcm, kRingBytes);
  if (!buffer) {
    platform::showMessageBox(audiomsg::CaptionError, platform::sjisToUtf8(audiomsg::SecondaryBufferFailed),
                             engine().config.headless);
    return false;
  }
  buffer->setNotice(std::move(notice));
  {
    std::lock_guard guard(levelLock_);
    buffer_ = std::move(buffer);
  }
  // Called after the guard's scope has closed, because setLevel takes the same non-recursive lock.
  setLevel(level);
  state_ = Playing;
  consumed_ = 0;
  loop_ = loop;
  // Fills the ring before playing, and the state it leaves decides streaming: 176400 bytes of PCM
  // data end in LastWritten and play once, while 176404 leave Playing.
  refill();
  // The loop flag only acts when the data spans more than the first chunk.
  streaming_ = state_ == Playing;
  if (!streaming_) loop_ = false;
  buffer_->play(streaming_);
  return true;
}

// PCM data is served straight from the file without copying: 400000 bytes give pieces of 176400,
// 176400 and 47200, the last setting LastWritten. Decoded data ends only at a short piece, so a
// stream of exactly one chunk needs a second, empty piece to end.
void WavePlayer::takePiece() {
  if (!codec_.stream) {
    size_t left = data_.length - consumed_;
    pendingBytes_ = static_cast<uint32_t>(left < kChunkBytes ? left : kChunkBytes);
    pending_ = file_ + data_.start + consumed_;
    consumed_ += pendingBytes_;
    if (consumed_ >= data_.length) state_ = LastWritten;
    return;
  }
  pendingBytes_ = codec_.stream->decode(pcm_.data(), kChunkBytes);
  pending_ = pcm_.data();
  consumed_ += pendingBytes_;
  if (pendingBytes_ < kChunkBytes) state_ = LastWritten;
}

WavePlayer::Refill WavePlayer::refill() {
  if (!buffer_) return Refill::Finished;
  if (!pending_) {
    if (state_ == LastWritten) {
      if (!loop_) {
        // Everything is written; the sound ends once it has been heard.
        if (buffer_->playedTotal() >= dataEnd_ || !buffer_->playing()) return Refill::Finished;
        return buffer_->armNotice(dataEnd_) ? Refill::Waiting : Refill::Finished;
      }
      // A loop starts again right behind the last piece, so that it runs on without a gap.
      if (passBytes_ == 0 || (codec_.stream && !codec_.stream->rewind())) {
        loop_ = false;  // nothing came out of the whole pass: do not spin
        return Refill::Wrote;
      }
      consumed_ = 0;
      passBytes_ = 0;
      state_ = Playing;
    }
    takePiece();
    if (pendingBytes_ == 0) {
      pending_ = nullptr;
      if (state_ == LastWritten) dataEnd_ = buffer_->writtenTotal();
      return Refill::Wrote;
    }
  }
  // Arms a notice for the play position at which the piece fits: with 1411200 bytes written and a
  // full chunk pending, that is 176400. If arming is declined, the write goes ahead.
  if (buffer_->freeBytes() < pendingBytes_ &&
      buffer_->armNotice(buffer_->writtenTotal() + pendingBytes_ - buffer_->size()))
    return Refill::Waiting;
  buffer_->write(pending_, pendingBytes_);
  passBytes_ += pendingBytes_;
  pending_ = nullptr;
  pendingBytes_ = 0;
  if (state_ == LastWritten) dataEnd_ = buffer_->writtenTotal();
  return Refill::Wrote;
}

bool WavePlayer::pause() {
  // A sound whose last chunk is written is still playing what the ring holds: it pauses too.
  if (state_ != Playing && state_ != LastWritten) return false;
  // Remembered so that resume does not turn LastWritten into Playing and send refill looking for
  // more data.
  stateBeforePause_ = state_;
  state_ = Paused;
  buffer_->stop();
  return true;
}

bool WavePlayer::resume() {
  if (state_ != Paused) return false;
  state_ = stateBeforePause_;
  buffer_->play(streaming_);
  return true;
}

void WavePlayer::stop() {
  state_ = Stopped;
  std::lock_guard guard(levelLock_);
  if (!buffer_) return;
  buffer_->stop();
  // Clears the callback before letting go of the buffer, since another shared owner could outlive
  // this reference.
  buffer_->setNotice(nullptr);
  buffer_.reset();
}

int WavePlayer::level() {
  std::lock_guard guard(levelLock_);
  return level_;
}

void WavePlayer::setLevel(int level) {
  std::lock_guard guard(levelLock_);
  level_ = level;
  if (buffer_) buffer_->setGain(platform::levelGain(level));
}

uint64_t WavePlayer::heardBytes() const {
  // The lock keeps stop from releasing the buffer between the test and the call.
  std::lock_guard guard(levelLock_);
  return buffer_ ? buffer_->playedTotal() : 0;
}
