/*
 * Keeps the engine's shared sound state: the user volumes, the fade-out of the whole output, and
 * what is reported about playing media. startFadeOut saves the master volume, fadeTick lowers it
 * step by step, and either the last tick or cancelFadeOut puts the saved value back. Volume
 * changes and the end of a fade act on the CD, MIDI and wave players.
 */
#include "engine/audio/sound_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/audio_texts.h"
#include "engine/audio/cd_player.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_threads.h"
#include "engine/core/report.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/mixer.h"

void noteMediaStart() { engine().sound.mediaStartMs = platform::nowMs(); }

void cancelFadeOut() {
  SoundManager& sound = engine().sound;
  // Clears the flag and learns in one step whether a fade was running; without one the master
  // volume is left alone.
  if (!sound.fadeOutActive.exchange(false)) return;
  sound.mixerVolume = sound.savedMixerVolume;
  platform::setMasterVolume(sound.mixerVolume);
}

bool musicFadeRunning() { return engine().sound.fadeOutActive.load(); }

void startFadeOut(uint32_t durationMs) {
  SoundManager& sound = engine().sound;
  sound.mixerVolume = platform::masterVolume();
  sound.savedMixerVolume = sound.mixerVolume;
  sound.fadeStartMs = platform::nowMs();
  // Starts at 1 because fadeTick divides by it.
  sound.fadeTicks = 1;
  sound.fadeDurationMs = durationMs;
  sound.fadeOutActive = true;
}

void fadeTick() {
  SoundManager& sound = engine().sound;
  if (!sound.fadeOutActive.load()) return;
  uint32_t now = platform::nowMs();
  // The average time between ticks predicts how many ticks the fade will take. With 1000 ms, a
  // start volume of 1000 and a tick every 20 ms, 50 ticks are expected and each takes off 20. The
  // lower bounds of 1 keep both divisors from being zero; a duration of 0 ends on the first tick.
  uint32_t average = std::max<uint32_t>(1, (now - sound.fadeStartMs) / sound.fadeTicks);
  uint32_t expected = std::max<uint32_t>(1, sound.fadeDurationMs / average);
  // The step is a share of the volume the fade started from, so the volume falls evenly and
  // reaches silence when the time is up; a share of the current volume would only fall to about
  // a third and then cut off. For the same reason a small step no longer ends the fade: with an
  // even step it only means a long fade.
  uint32_t step = sound.savedMixerVolume / expected;
  sound.mixerVolume = sound.mixerVolume > step ? sound.mixerVolume - step : 0;
  sound.fadeTicks += 1;
  // In the example above the volume is 40 after 48 ticks, which ends the fade.
  if (sound.mixerVolume < 50 || expected < sound.fadeTicks) {
    if (sound.cdPlaying) {
      sendCdControl(cdop::Stop, 0);
      sound.cdPlaying = false;
      sound.cdTrack = 0;
    }
    if (sound.midiPlaying) stopMidi();
    if (sound.soundStarted) {
      stopWave(nullptr);
      sound.soundStarted = false;
    }
    // Restored only after the players have been stopped, or their last sound would jump back to
    // full volume.
    sound.mixerVolume = sound.savedMixerVolume;
    trace(TraceLevel::Info, "%s", audiomsg::FadeOutDone);
    sound.fadeOutActive = false;
  }
  platform::setMasterVolume(sound.mixerVolume);
}

void setVoiceVolume(int volume) { engine().sound.voiceVolume = volume; }
int getVoiceVolume() { return engine().sound.voiceVolume; }
void setEffectVolume(int volume) { engine().sound.effectVolume = volume; }
int getEffectVolume() { return engine().sound.effectVolume; }
int getMusicVolume() { return engine().sound.musicVolume; }

void setMusicVolume(int volume) {
  SoundManager& sound = engine().sound;
  sound.musicVolume = volume;
  if (volume == 0) {
    // The track number and the file name are kept, so a later volume above 0 can start both again.
    if (sound.cdTrack != 0) sendCdControl(cdop::Stop, 0);
    if (!sound.musicFile.empty()) stopWave(kMusicAlias);
    return;
  }
  if (sound.cdTrack != 0) startCdTrack(false);
  if (!sound.musicFile.empty()) startWave(sound.musicFile.c_str(), kMusicAlias, true, volume, resourceKind::Sound);
}

namespace {

// The zero fill ends both texts: the name is cut to 27 bytes before byte 27, the alias to 260
// before byte 288. The volume sits at the odd offset 289, low byte first, so it is written byte by
// byte.
void appendRecord(std::vector<uint8_t>& out, const std::string& file, const std::string& alias, uint16_t volume,
                  uint8_t flags) {
  size_t at = out.size();
  out.resize(at + kMediaRecordBytes, 0);
  uint8_t* r = out.data() + at;
  std::memcpy(r, file.data(), std::min<size_t>(file.size(), 27));
  std::memcpy(r + 28, alias.data(), std::min<size_t>(alias.size(), 260));
  r[289] = static_cast<uint8_t>(volume);
  r[290] = static_cast<uint8_t>(volume >> 8);
  r[291] = flags;
}

}  // namespace

std::vector<uint8_t> listPlayingMedia() {
  const SoundManager& sound = engine().sound;
  std::vector<uint8_t> out;
  bool musicPlays = false;
  for (const PlayingSound& s : playingSounds()) {
    if (s.alias == kMusicAlias) musicPlays = true;
    appendRecord(out, s.fileName, s.alias, s.volume, static_cast<uint8_t>((s.loop ? 1 : 0) | (s.paused ? 2 : 0)));
  }
  if (!musicPlays && !sound.musicFile.empty()) appendRecord(out, sound.musicFile, kMusicAlias, 0, 1);
  if (sound.midiPlaying) appendRecord(out, midiName(), "sequencer", 100, sound.cdMidiLoop ? 1 : 0);
  return out;
}

int32_t bgmTime() {
  const SoundManager& sound = engine().sound;
  if (sound.cdPlaying) {
    uint32_t p = static_cast<uint32_t>(sendCdControl(cdop::Position, 0));
    int32_t m = p & 0xff, s = (p >> 8) & 0xff, f = (p >> 16) & 0xff;
    // A position of 3:00 in a track that starts at 2:00 gives 18000 - 12000 = 6000, one minute in
    // units of 10 ms.
    return f + 100 * (60 * m + s) - sound.cdTrackStartPosition;
  }
  return static_cast<int32_t>((platform::nowMs() - sound.mediaStartMs.load()) / 10);
}
