#include "platform/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/mixer.h"
#include "platform/threads.h"

namespace platform {
namespace {

// The WAVE file that mirrors the output. Its header is rewritten about once a second, so a run
// that is killed still leaves a readable file.
class WaveCapture {
 public:
  bool open(const std::string& path) {
    std::lock_guard guard(lock_);
    finishLocked();
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    bytes_ = 0;
    sinceHeader_ = 0;
    writeHeaderLocked();
    return true;
  }
  void append(const int16_t* samples, uint32_t frames) {
    std::lock_guard guard(lock_);
    if (!file_ || bytes_ > kMaxBytes) return;
    // WAVE data is little-endian, as is every machine this runs on.
    size_t n = std::fwrite(samples, 4, frames, file_);
    bytes_ += static_cast<uint32_t>(n * 4);
    sinceHeader_ += static_cast<uint32_t>(n);
    if (sinceHeader_ >= kMixRate) {
      sinceHeader_ = 0;
      writeHeaderLocked();
      std::fseek(file_, 0, SEEK_END);
    }
    std::fflush(file_);  // readers of a running capture see whole blocks
  }
  void finish() {
    std::lock_guard guard(lock_);
    finishLocked();
  }
  bool active() {
    std::lock_guard guard(lock_);
    return file_ != nullptr;
  }

 private:
  void finishLocked() {
    if (!file_) return;
    writeHeaderLocked();
    std::fclose(file_);
    file_ = nullptr;
  }
  void writeHeaderLocked() {
    uint8_t h[44];
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](int at, uint32_t v) {
      h[at] = static_cast<uint8_t>(v);
      h[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    std::memcpy(h, "RIFF", 4);
    put32(4, 36 + bytes_);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, kMixRate);
    put32(28, kMixRate * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, bytes_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
    std::fflush(file_);
  }
  static constexpr uint32_t kMaxBytes = 0xFFFFFFFFu - 36 - 4 * 65536;  // a RIFF size is 32 bits
  std::mutex lock_;
  std::FILE* file_ = nullptr;
  uint32_t bytes_ = 0, sinceHeader_ = 0;
};

WaveCapture& capture() {
  static WaveCapture* instance = new WaveCapture;
  return *instance;
}

void pullOutput(int16_t* out, uint32_t frames) {
  mixAudio(out, frames);
  capture().append(out, frames);
}

// The null output: a thread that mixes as many frames as the engine clock says have passed. The
// same step can be taken on any thread (pump), so that tests move the output with the clock.
class NullOutput {
 public:
  bool start() {
    {
      std::lock_guard guard(pumpLock_);
      last_ = nowMs();
      elapsedMs_ = 0;
      produced_ = 0;
    }
    stopping_ = false;
    return thread_.start([this] { return run(); });
  }
  void stop() {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
      wake_.notify_all();
    }
    thread_.join();
  }
  // Mixes what is due by the clock; returns the frames produced since start. Without a capture
  // nobody hears the sound: the buffers only move on, from one event a listener could see (a
  // notice, an end) to the next. With `yieldAtNotice` it returns after a notice ran, so that the
  // woken writer gets its turn as a device's next period would give it.
  uint64_t pump(bool yieldAtNotice = false) {
    std::lock_guard guard(pumpLock_);
    // The clock may step back when a virtual clock is switched off: only forward steps count.
    uint32_t now = nowMs();
    if (now > last_) elapsedMs_ += now - last_;
    last_ = now;
    uint64_t due = elapsedMs_ * kMixRate / 1000;
    while (produced_ < due) {
      if (capture().active()) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, due - produced_));
        pullOutput(block_.data(), n);
        produced_ += n;
        continue;
      }
      uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(framesUntilAudioEvent(), due - produced_));
      bool noticed = advanceAudio(n);
      produced_ += n;
      if (noticed && yieldAtNotice) {
        noticed_ = true;
        break;
      }
    }
    return produced_;
  }

 private:
  int run() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
      guard.unlock();
      pump(true);
      guard.lock();
      if (capture().active() || noticed_) {
        // About one block of 1024 frames a turn, on the engine clock: the capture is written
        // as a device would play it, and a woken writer has its time to fill its buffer.
        noticed_ = false;
        waitForMixer(wake_, guard, 25, [this] { return stopping_; });
        continue;
      }
      // Until the next event a listener could see, on the engine clock, and at least once a
      // device period (about 23 ms of real time) for the clock's own steps: with nothing
      // playing, that period alone. The floor keeps a clock that stands still from spinning.
      double untilEvent = wallMsFor(1) * framesUntilAudioEvent() * 1000.0 / kMixRate;
      double wallMs = std::clamp(untilEvent, kMinWaitMs, kPeriodMs);
      wake_.wait_for(guard, std::chrono::duration<double, std::milli>(wallMs),
                     [this] { return stopping_; });
    }
    return 0;
  }
  static constexpr uint32_t kBlock = 1024;
  static constexpr double kPeriodMs = 1000.0 * kBlock / kMixRate, kMinWaitMs = 0.1;
  bool noticed_ = false;  // the thread's last pump stopped at a notice
  EngineThread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::mutex pumpLock_;  // the clock reading and the frames produced, taken by one pump at a time
  uint32_t last_ = 0;
  uint64_t elapsedMs_ = 0, produced_ = 0;
  std::vector<int16_t> block_ = std::vector<int16_t>(2 * kBlock);
};

struct OutputState {
  std::mutex lock;
  bool open = false;
  bool null = false;
  SDL_AudioDeviceID device = 0;
  NullOutput nullOutput;
  std::thread opener;  // opens the device beside the start-up
  bool closing = false;
};

OutputState& output() {
  static OutputState* instance = new OutputState;
  return *instance;
}

void deviceCallback(void*, Uint8* stream, int length) {
  pullOutput(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

// Opens the device and starts it; the caller holds no lock (the probe is slow).
SDL_AudioDeviceID openDevice(std::string& note) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    note = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kMixRate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 1024;
  want.callback = deviceCallback;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    note = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_PauseAudioDevice(id, 0);
  return id;
}

void closeDevice(SDL_AudioDeviceID id) {
  SDL_CloseAudioDevice(id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The opening thread: the device when there is one, else the null output.
void openInBackground(std::function<void(const std::string&)> fellBack) {
  std::string reason;
  SDL_AudioDeviceID id = openDevice(reason);
  OutputState& o = output();
  {
    std::lock_guard guard(o.lock);
    if (o.closing) {
      if (id != 0) closeDevice(id);
      return;
    }
    if (id != 0) {
      o.device = id;
      return;
    }
    o.null = o.nullOutput.start();
  }
  if (fellBack) fellBack(reason);
}

}  // namespace

bool openAudioOutput(bool headless, std::string& note, std::function<void(const std::string&)> fellBack) {
  OutputState& o = output();
  std::lock_guard guard(o.lock);
  if (o.open || o.opener.joinable()) return false;
  note.clear();
  if (!headless) {
    o.open = true;
    o.null = false;
    o.closing = false;
    o.opener = std::thread(openInBackground, std::move(fellBack));
    return true;
  }
  if (!o.nullOutput.start()) return false;
  o.open = true;
  o.null = true;
  return true;
}

void closeAudioOutput() {
  OutputState& o = output();
  {
    std::lock_guard guard(o.lock);
    o.closing = true;
  }
  if (o.opener.joinable()) o.opener.join();
  std::lock_guard guard(o.lock);
  if (o.open) {
    if (o.null) {
      o.nullOutput.stop();
    } else if (o.device != 0) {
      closeDevice(o.device);
      o.device = 0;
    }
    o.open = false;
    o.null = false;
  }
  o.closing = false;
  capture().finish();
}

bool audioOutputOpen() {
  std::lock_guard guard(output().lock);
  return output().open;
}

bool audioOutputIsNull() {
  std::lock_guard guard(output().lock);
  return output().open && output().null;
}

bool setAudioOutputFile(const std::string& path) { return capture().open(path); }

uint64_t pumpAudioOutput() {
  OutputState& o = output();
  std::lock_guard guard(o.lock);
  return o.open && o.null ? o.nullOutput.pump() : 0;
}

}  // namespace platform
