// The sound manager: the three user volumes, the state of CD, MIDI and video playback, the
// fade-out of the whole output (the mixer's master volume; the system volume is never touched),
// the music channel under the alias "CD", and the playing-media list that saved games record.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class SoundBuffer;
}

struct SoundManager {
  std::atomic<bool> fadeOutActive{false};
  bool cdMidiLoop = false;        // "LOOP" of the last PLAY of a CD track, a CDA or a MIDI file
  uint32_t cdPlaySetting = 1;     // the CDPlay user setting, kept and written back
  uint32_t fadeTicks = 0;
  uint32_t savedMixerVolume = 0;
  std::atomic<int> voiceVolume{100}, musicVolume{100}, effectVolume{100};  // 0 to 100
  std::atomic<bool> cdPlaying{false}, midiPlaying{false}, videoPlaying{false}, soundStarted{false};
  std::string mciPath;            // of the most recent PLAY FILE=
  std::string musicFile;          // the file last played under the alias "CD"
  uint32_t mixerVolume = 0, fadeStartMs = 0, fadeDurationMs = 0;
  int cdTrack = 0;                // 0: none
  int cdFrom = 0, cdTo = 0;       // the range of the current track, in seconds
  std::atomic<uint32_t> mediaStartMs{0};
  int32_t cdTrackStartPosition = 0;  // minutes × 6000 + seconds × 100 + frames
  // The silent one-second buffer that the game thread keeps playing (see threadStartSound).
  std::shared_ptr<platform::SoundBuffer> silentBuffer;
};

// The operations below work on the running engine's sound manager.

// The alias of the music channel.
inline constexpr const char* kMusicAlias = "CD";

// Notes the start of background music (BGMTIME counts from it).
void noteMediaStart();
// Ends a running fade-out and puts the master volume back. Starting any music calls it.
void cancelFadeOut();
// FADESTOP: fades the whole output out over `durationMs`, then stops CD, MIDI and every sound.
void startFadeOut(uint32_t durationMs);
// One step of a running fade-out; the interpreter loop calls it on every pass. Game thread.
void fadeTick();
bool musicFadeRunning();

void setVoiceVolume(int volume);
int getVoiceVolume();
// Stores the volume; 0 stops the CD and the music channel, another value restarts both.
void setMusicVolume(int volume);
int getMusicVolume();
void setEffectVolume(int volume);
int getEffectVolume();

// One 292-byte record per playing sound, then the remembered music when it is not playing, then
// the MIDI file; empty when nothing plays. For saved games.
constexpr size_t kMediaRecordBytes = 292;
std::vector<uint8_t> listPlayingMedia();

// The BGMTIME system value: 10 ms units since the music started, or the CD track's position.
int32_t bgmTime();
