// Start-up registration of the sound subsystem: the PLAY tag, the interpreter's sound hooks and
// the system values that come from the sound manager.
#include "engine/audio/cd_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_device.h"
#include "engine/audio/sound_manager.h"
#include "engine/engine.h"
#include "engine/script/hooks.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/script/system_value.h"

namespace {

int32_t cdVolumeFlag() { return gameDiscFound() ? 1 : 0; }
int32_t cdTrackMax() { return cdTrackCount(); }

}  // namespace

void registerAudioTags() {
  installTagHandlers(TagGroup::Audio);
  gHooks.musicFadeRunning = musicFadeRunning;
  gHooks.fadeTick = fadeTick;
  gHooks.threadStartSound = threadStartSound;
  gHooks.threadEndSound = threadEndSound;
  gSoundValues.bgmTime = bgmTime;
  gSoundValues.cdVolumeFlag = cdVolumeFlag;
  gSoundValues.cdTrackMax = cdTrackMax;
}
