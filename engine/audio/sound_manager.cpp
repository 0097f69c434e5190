#include "engine/audio/sound_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/audio_texts.h"
#include "engine/audio/cd_player.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_threads.h"
#include "engine/core/report.h"
#include "platform/clock.h"
#include "platform/mixer.h"

SoundManager gSound;

void resetSoundManager() {
  cancelFadeOut();
  gSound.cdMidiLoop = false;
  gSound.fadeTicks = gSound.savedMixerVolume = 0;
  gSound.voiceVolume = gSound.musicVolume = gSound.effectVolume = 100;
  gSound.cdPlaying = gSound.midiPlaying = gSound.videoPlaying = gSound.soundStarted = false;
  gSound.mciPath.clear();
  gSound.musicFile.clear();
  gSound.mixerVolume = gSound.fadeStartMs = gSound.fadeDurationMs = 0;
  gSound.cdTrack = gSound.cdFrom = gSound.cdTo = 0;
  gSound.mediaStartMs = 0;
  gSound.cdTrackStartPosition = 0;
}

void noteMediaStart() { gSound.mediaStartMs = platform::nowMs(); }

void cancelFadeOut() {
  if (!gSound.fadeOutActive.exchange(false)) return;
  gSound.mixerVolume = gSound.savedMixerVolume;
  platform::setMasterVolume(gSound.mixerVolume);
}

bool musicFadeRunning() { return gSound.fadeOutActive.load(); }

void startFadeOut(uint32_t durationMs) {
  gSound.mixerVolume = platform::masterVolume();
  gSound.savedMixerVolume = gSound.mixerVolume;
  gSound.fadeStartMs = platform::nowMs();
  gSound.fadeTicks = 1;
  gSound.fadeDurationMs = durationMs;
  gSound.fadeOutActive = true;
}

void fadeTick() {
  if (!gSound.fadeOutActive.load()) return;
  uint32_t now = platform::nowMs();
  uint32_t average = std::max<uint32_t>(1, (now - gSound.fadeStartMs) / gSound.fadeTicks);
  uint32_t expected = std::max<uint32_t>(1, gSound.fadeDurationMs / average);
  // The step is a share of the volume the fade started from, so the volume falls evenly and
  // reaches silence when the time is up; a share of the current volume would only fall to about
  // a third and then cut off. For the same reason a small step no longer ends the fade: with an
  // even step it only means a long fade.
  uint32_t step = gSound.savedMixerVolume / expected;
  gSound.mixerVolume = gSound.mixerVolume > step ? gSound.mixerVolume - step : 0;
  gSound.fadeTicks += 1;
  if (gSound.mixerVolume < 50 || expected < gSound.fadeTicks) {
    if (gSound.cdPlaying) {
      sendCdControl(cdop::Stop, 0);
      gSound.cdPlaying = false;
      gSound.cdTrack = 0;
    }
    if (gSound.midiPlaying) stopMidi();
    if (gSound.soundStarted) {
      stopWave(nullptr);
      gSound.soundStarted = false;
    }
    gSound.mixerVolume = gSound.savedMixerVolume;
    trace(0, "%s", audiomsg::FadeOutDone);
    gSound.fadeOutActive = false;
  }
  platform::setMasterVolume(gSound.mixerVolume);
}

void setVoiceVolume(int volume) { gSound.voiceVolume = volume; }
int getVoiceVolume() { return gSound.voiceVolume; }
void setEffectVolume(int volume) { gSound.effectVolume = volume; }
int getEffectVolume() { return gSound.effectVolume; }
int getMusicVolume() { return gSound.musicVolume; }

void setMusicVolume(int volume) {
  gSound.musicVolume = volume;
  if (volume == 0) {
    if (gSound.cdTrack != 0) sendCdControl(cdop::Stop, 0);
    if (!gSound.musicFile.empty()) stopWave(kMusicAlias);
    return;
  }
  if (gSound.cdTrack != 0) startCdTrack(false);
  if (!gSound.musicFile.empty()) startWave(gSound.musicFile.c_str(), kMusicAlias, true, volume, 3);
}

namespace {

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
  std::vector<uint8_t> out;
  bool musicPlays = false;
  for (const PlayingSound& s : playingSounds()) {
    if (s.alias == kMusicAlias) musicPlays = true;
    appendRecord(out, s.fileName, s.alias, s.volume, static_cast<uint8_t>((s.loop ? 1 : 0) | (s.paused ? 2 : 0)));
  }
  if (!musicPlays && !gSound.musicFile.empty()) appendRecord(out, gSound.musicFile, kMusicAlias, 0, 1);
  if (gSound.midiPlaying) appendRecord(out, midiName(), "sequencer", 100, gSound.cdMidiLoop ? 1 : 0);
  return out;
}

int32_t bgmTime() {
  if (gSound.cdPlaying) {
    uint32_t p = static_cast<uint32_t>(sendCdControl(cdop::Position, 0));
    int32_t m = p & 0xff, s = (p >> 8) & 0xff, f = (p >> 16) & 0xff;
    return f + 100 * (60 * m + s) - gSound.cdTrackStartPosition;
  }
  return static_cast<int32_t>((platform::nowMs() - gSound.mediaStartMs.load()) / 10);
}
