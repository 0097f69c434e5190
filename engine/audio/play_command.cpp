/*
 * Carries out one PLAY tag in two stages. CD= is handled first and on its own; then the first
 * match among FILE=, VOLUME=, FADESTOP, STOP, PAUSE and RESTART picks one more action, so one tag
 * can start both a CD track and a file. For FILE= the name decides between CD, MIDI, wave and
 * video playback. The flags kept in the engine's sound manager tell later PAUSE and RESTART tags
 * which players to address.
 */
#include "engine/audio/play_command.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/audio_texts.h"
#include "engine/audio/cd_player.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/core/report.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/sjis.h"

namespace {

// The tag's attributes. Flag words count wherever they occur in the tag text, as scenarios have
// always been written against that.
struct Attributes {
  // Borrowed, not copied: the tag text must outlive this object.
  const char* tag;
  bool has(const char* word) const { return std::strstr(tag, word) != nullptr; }
  bool text(const char* key, std::string& out) const {
    // A missing key leaves `out` untouched, so the caller's initial value stands.
    const char* p = findKey(tag, key);
    if (!p) return false;
    char value[256];
    readValue(p, value);
    out = value;
    return true;
  }
  int32_t number(const char* key, int32_t fallback) const {
    const char* p = findKey(tag, key);
    return p ? readValue(p, nullptr) : fallback;
  }
};

bool containsAny(const std::string& upper, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (upper.find(w) != std::string::npos) return true;
  return false;
}

void playSoundFile(const Attributes& a, const std::string& name, const std::string& alias) {
  SoundManager& sound = engine().sound;
  int volume;
  if (findKey(a.tag, "VOLUME=")) {
    volume = a.number("VOLUME=", 0);
  } else if (alias != kMusicAlias) {
    volume = sound.effectVolume;
  } else {
    volume = sound.musicVolume;
    // Stored before the check for volume 0, so music that starts muted is remembered and
    // setMusicVolume can start it later. An explicit VOLUME= takes the first branch and leaves the
    // remembered file as it was.
    sound.musicFile = name;
  }
  if (volume == 0) return;
  startWave(name.c_str(), alias.c_str(), a.has("LOOP"), volume, resourceKind::Sound);
  noteMediaStart();
}

void playFile(const Attributes& a, const std::string& name, std::string alias) {
  SoundManager& sound = engine().sound;
  sound.mciPath = mediaPath(name);
  // A sound without ALIAS= goes by its file name, so playing the same file again replaces it.
  if (alias.empty()) alias = name;
  // The kind is the first of these texts found anywhere in the name, in this order: a sound
  // file whose name contains "MID" plays as MIDI.
  std::string upper = platform::upperSjis(name);
  if (upper.find("CDA") != std::string::npos) {
    // The track is the number the name begins with: "03.CDA" gives 3, "TRACK03.CDA" gives 0.
    sound.cdTrack = std::atoi(name.c_str());
    sound.cdFrom = sound.cdTo = 0;
    sound.cdMidiLoop = a.has("LOOP");
    if (sound.musicVolume != 0) startCdTrack(a.has("WAIT"));
  } else if (upper.find("MID") != std::string::npos) {
    playMidi(name, a.has("LOOP"));
  } else if (containsAny(upper, {"WAV", "MP3", "RMP", "MP2", "MP1"})) {
    playSoundFile(a, name, alias);
  } else if (containsAny(upper, {"AVI", "WMV", "MPG"})) {
    trace(TraceLevel::Info, "%s", sound.mciPath.empty() ? name.c_str() : platform::utf8ToSjis(sound.mciPath).c_str());
    postVideoControl(videoop::Open, videoPathParameter(sound.mciPath));
    sound.videoPlaying = true;
  }
}

// Only the music alias stops the CD, while MIDI, video and a running fade-out end under any alias.
// An empty alias makes stopWave stop every sound.
void stopMedia(const std::string& alias) {
  SoundManager& sound = engine().sound;
  if (alias == kMusicAlias) {
    sound.musicFile.clear();
    sendCdControl(cdop::Stop, 0);
    sound.cdPlaying = false;
    sound.cdTrack = 0;
    trace(TraceLevel::Info, "%s", audiomsg::CdStopped);
  }
  if (sound.midiPlaying) stopMidi();
  if (sound.videoPlaying) postVideoControl(videoop::Close, 0);
  stopWave(alias.c_str());
  trace(TraceLevel::Info, "%s", audiomsg::WaveStopped);
  if (sound.fadeOutActive) {
    cancelFadeOut();
    trace(TraceLevel::Info, "%s", audiomsg::FadeOutDone);
  }
}

}  // namespace

bool startCdTrack(bool wait) {
  SoundManager& sound = engine().sound;
  if (sound.cdTrack != 0 && wait) sendCdControl(cdop::Stop, 0);
  // The request carries the track, the loop flag and the range: a posted one is handled after
  // the next PLAY may have changed them here.
  uintptr_t request = cdPlayRequest(sound.cdTrack, sound.cdMidiLoop);
  // The end goes above the low 16 bits, which hold the start: 10 to 20 seconds gives 20 × 65536 +
  // 10 = 1310730. Equal bounds send 0.
  intptr_t argument = sound.cdFrom == sound.cdTo ? 0 : static_cast<intptr_t>(sound.cdTo) * 65536 + sound.cdFrom;
  bool ok = true;
  if (wait) {
    ok = sendCdControl(request, argument) == 0;
  } else {
    // A posted request has no answer yet, so it counts as started; only the waiting form can fail
    // and clear the track.
    postCdControl(request, argument);
  }
  if (ok) {
    sound.cdPlaying = true;
    int t = sound.cdTrack;
    uint32_t start = cdTrackStart(t);
    // The low byte holds minutes, the next seconds, the third frames: 2 minutes, 3 seconds and 4
    // frames become 12304. bgmTime subtracts this from a position on the same scale.
    sound.cdTrackStartPosition =
        static_cast<int32_t>((start & 0xff) * 6000 + ((start >> 8) & 0xff) * 100 + ((start >> 16) & 0xff));
    trace(TraceLevel::Info, audiomsg::CdTrackPlaying, t, sound.cdMidiLoop ? audiomsg::Loop : "", wait ? audiomsg::Wait : "");
  } else {
    trace(TraceLevel::Warning, audiomsg::CdPlayFailed, sound.cdTrack);
    sound.cdTrack = 0;
    sound.cdPlaying = false;
  }
  noteMediaStart();
  cancelFadeOut();
  return ok;
}

int32_t playCommand(Engine& engine, char* tagText) {
  SoundManager& sound = engine.sound;
  Attributes a{tagText};
  std::string alias;
  a.text("ALIAS=", alias);

  if (const char* p = findKey(tagText, "CD=")) {
    sound.cdTrack = readValue(p, nullptr);
    sound.cdFrom = a.number("FROM=", 0);
    sound.cdTo = a.number("TO=", 0);
    sound.cdMidiLoop = a.has("LOOP");
    // At music volume 0 the track is only stored; setMusicVolume starts it when the volume is
    // raised.
    if (sound.musicVolume != 0) startCdTrack(a.has("WAIT"));
  }

  std::string name;
  // FILE= is tested before VOLUME=, because beside a file VOLUME= is its start volume, while alone
  // it fades sounds that already play.
  if (a.text("FILE=", name)) {
    playFile(a, name, alias);
  } else if (findKey(tagText, "VOLUME=")) {
    fadeWave(alias.c_str(), a.number("VOLUME=", 0), static_cast<uint32_t>(a.number("TIME=", 0)));
  } else if (a.has("FADESTOP")) {
    // FADESTOP has to be tested before STOP: the substring search would find STOP inside it and
    // end the sound at once.
    uint32_t speed = static_cast<uint32_t>(a.number("SPEED=", 1000));
    startFadeOut(speed);
    trace(TraceLevel::Info, audiomsg::FadeOut, speed);
    platform::sleepMs(100);
  } else if (a.has("STOP")) {
    stopMedia(alias);
  } else if (a.has("PAUSE")) {
    if (sound.cdPlaying) sendCdControl(cdop::Pause, 0);
    if (sound.midiPlaying) pauseMidi();
    if (sound.soundStarted) pauseWave(alias.c_str());
  } else if (a.has("RESTART")) {
    if (sound.cdPlaying) sendCdControl(cdop::Resume, 0);
    if (sound.midiPlaying) resumeMidi();
    if (sound.soundStarted) resumeWave(alias.c_str());
  }
  setCommandCode(code::Next);
  return 1;
}
