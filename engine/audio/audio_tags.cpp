// Start-up registration of the sound subsystem: the PLAY tag and the sound side that the
// interpreter and the message window reach through the engine (SoundControl).
#include "engine/audio/cd_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_device.h"
#include "engine/audio/sound_manager.h"
#include "engine/audio/sound_threads.h"
#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/script/sound_control.h"

namespace {

class AudioSoundControl : public SoundControl {
 public:
  bool musicFadeRunning() override { return ::musicFadeRunning(); }
  void fadeTick() override { ::fadeTick(); }
  void gameThreadStarted() override { threadStartSound(); }
  void gameThreadEnding() override { threadEndSound(); }
  // The back-to-title command is not connected to the sound yet: the sound plays on.
  void stopAllSounds() override {}
  int32_t bgmTime() override { return ::bgmTime(); }
  int32_t cdVolumeFlag() override { return gameDiscFound() ? 1 : 0; }
  int32_t cdTrackMax() override { return cdTrackCount(); }
  void playVoice(const char* name, const char* playId) override {
    if (getVoiceVolume() > 0) startWave(name, playId, false, getVoiceVolume(), resourceKind::Voice);
  }
  void stopVoice(const char* playId) override { stopWave(playId); }
};
AudioSoundControl audioSoundControl;  // holds nothing: one serves every engine

}  // namespace

void registerAudioTags() {
  installTagHandlers(TagGroup::Audio);

  engine().soundControl.install(audioSoundControl);
}
