// What the interpreter and the message window ask of the sound side: the music fade on every
// loop turn, the game thread's own sound, the values the script reads and the voices of pages.
// The audio library implements it; calls come from the game thread (the back-to-title stop from
// the UI thread while the game thread is paused). Without a sound side the null one is silent.
#pragma once
#include <cstdint>

class SoundControl {
 public:
  virtual ~SoundControl() = default;
  // A fade-out runs; fadeTick takes its next step.
  virtual bool musicFadeRunning() = 0;
  virtual void fadeTick() = 0;
  // The silent buffer that the game thread keeps playing for its whole life, started when the
  // thread starts; when it ends, that buffer and every sound stop.
  virtual void gameThreadStarted() = 0;
  virtual void gameThreadEnding() = 0;
  // The back-to-title command.
  virtual void stopAllSounds() = 0;

  // System values: the music position in 10 ms units (BGMTIME), 1 when the game disc was found
  // at start-up (CDVOLUMEFLAG), the number of CD tracks (CDTRACKMAX).
  virtual int32_t bgmTime() = 0;
  virtual int32_t cdVolumeFlag() = 0;
  virtual int32_t cdTrackMax() = 0;

  // The voice of a page, played and stopped under its play id; nothing plays at voice volume 0.
  virtual void playVoice(const char* name, const char* playId) = 0;
  virtual void stopVoice(const char* playId) = 0;
};

class NullSoundControl : public SoundControl {
 public:
  bool musicFadeRunning() override { return false; }
  void fadeTick() override {}
  void gameThreadStarted() override {}
  void gameThreadEnding() override {}
  void stopAllSounds() override {}
  int32_t bgmTime() override { return 0; }
  int32_t cdVolumeFlag() override { return 0; }
  int32_t cdTrackMax() override { return 0; }
  void playVoice(const char*, const char*) override {}
  void stopVoice(const char*) override {}
};
