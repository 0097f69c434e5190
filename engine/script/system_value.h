// The read-only system values named "_SYS_..." in expressions: time and date, the random
// generator, the display, the hardware record, and the music and CD state of the sound manager.
// Game thread.
#pragma once
#include <cstdint>

// The value of a "_SYS_" name (the whole name, "_SYS_RAND"); 0 for a name the engine does not
// know. _SYS_RAND with a random range of 0 gives 0.
int32_t systemValue(const char* name);

// What the sound manager reports; entries left null read as 0 (no sound manager yet).
struct SoundValueHooks {
  int32_t (*bgmTime)() = nullptr;       // music position in 10 ms units (BGMTIME)
  int32_t (*cdVolumeFlag)() = nullptr;  // 1 when the game disc was found at start-up
  int32_t (*cdTrackMax)() = nullptr;    // number of CD tracks
};
extern SoundValueHooks gSoundValues;
