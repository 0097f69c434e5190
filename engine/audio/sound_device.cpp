/*
 * Opens and closes the process's sound output and keeps a silent looping buffer for the game
 * thread. The output is opened once; a second initSound is refused while it is open. At shutdown
 * the sounds, MIDI, video and CD end first, then the fade timer, and the output closes last.
 */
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

bool initSound(int channels, int rate, int bits) {
  if (platform::audioOutputOpen()) return false;
  std::string note;
  // A machine without a sound device still runs the game, silently.
  auto fellBack = [](const std::string& reason) { trace(TraceLevel::Warning, "audio: %s", reason.c_str()); };
  if (!platform::openAudioOutput(engine().config.headless, note, fellBack)) {
    platform::showMessageBox(audiomsg::CaptionEngine, platform::sjisToUtf8(audiomsg::DeviceCreateFailed),
                             engine().config.headless);
    return false;
  }
  // The output is already open here, so a refused format closes it again; otherwise a later call
  // would fail at the first test.
  if (channels != 2 || rate != static_cast<int>(platform::kMixRate) || bits != 16) {
    platform::closeAudioOutput();
    return false;
  }
  return true;
}

void shutdownSound() {
  threadEndSound();
  stopMidi();
  videoControl(videoop::Close, 0);
  // Stop moves the play serial on, which makes a late completion of the range stale; Close alone
  // does not.
  cdControl(cdop::Stop, 0);
  cdControl(cdop::Close, 0);
  engine().levelFades.stopTimer();
  platform::closeAudioOutput();
}

bool checkAudioCodecs() { return platform::codecCount() > 0; }

platform::CodecDetails codecDetails() { return platform::vorbisCodecDetails(); }

void threadStartSound() {
  auto& silent = engine().sound.silentBuffer;
  // 44100 samples x 2 channels x 2 bytes = 176400 bytes, one second.
  silent = platform::SoundBuffer::create(platform::PcmFormat{}, 176400);
  if (!silent) return;
  silent->write(nullptr, silent->size());
  silent->play(true);
}

// Can run twice, as the silent buffer is tested before use.
void threadEndSound() {
  auto& silent = engine().sound.silentBuffer;
  if (silent) silent->stop();
  silent.reset();
  stopWave(nullptr);
}
