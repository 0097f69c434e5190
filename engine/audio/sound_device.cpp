#include "engine/audio/sound_device.h"

#include <memory>
#include <string>

#include "engine/audio/audio_texts.h"
#include "engine/audio/cd_player.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/level_fade.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "engine/engine.h"
#include "engine/core/report.h"
#include "platform/audio_device.h"
#include "platform/main_window.h"
#include "platform/mixer.h"
#include "platform/sjis.h"

SoundDevice gSoundDevice;

namespace {

std::shared_ptr<platform::SoundBuffer> gSilentBuffer;

}  // namespace

bool initSound(int channels, int rate, int bits) {
  if (gSoundDevice.initialised) return false;
  std::string note;
  if (!platform::openAudioOutput(engine().config.headless, note)) {
    platform::showMessageBox(audiomsg::CaptionEngine, platform::sjisToUtf8(audiomsg::DeviceCreateFailed),
                             engine().config.headless);
    return false;
  }
  gSoundDevice.nullOutput = platform::audioOutputIsNull();
  // A machine without a sound device still runs the game, silently.
  if (!engine().config.headless && gSoundDevice.nullOutput) trace(1, "audio: %s", note.c_str());
  if (channels != 2 || rate != static_cast<int>(platform::kMixRate) || bits != 16) {
    platform::closeAudioOutput();
    return false;
  }
  gSoundDevice.initialised = true;
  return true;
}

void shutdownSound() {
  threadEndSound();
  stopMidi();
  videoControl(videoop::Close, 0);
  cdControl(cdop::Stop, 0);
  cdControl(cdop::Close, 0);
  stopLevelFadeTimer();
  platform::closeAudioOutput();
  gSoundDevice = SoundDevice{};
}

bool checkAudioCodecs() { return platform::codecCount() > 0; }

platform::CodecDetails codecDetails() { return platform::vorbisCodecDetails(); }

void threadStartSound() {
  gSilentBuffer = platform::SoundBuffer::create(platform::PcmFormat{}, 176400);
  if (!gSilentBuffer) return;
  gSilentBuffer->write(nullptr, gSilentBuffer->size());
  gSilentBuffer->play(true);
}

void threadEndSound() {
  if (gSilentBuffer) gSilentBuffer->stop();
  gSilentBuffer.reset();
  stopWave(nullptr);
}
