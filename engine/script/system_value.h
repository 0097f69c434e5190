// The read-only system values named "_SYS_..." in expressions: time and date, the random
// generator, the display, the hardware record, and the music and CD state of the sound manager.
// Game thread.
#pragma once
#include <cstdint>

// The value of a "_SYS_" name (the whole name, "_SYS_RAND"); 0 for a name the engine does not
// know. _SYS_RAND with a random range of 0 gives 0. The sound values come from the engine's sound
// side (SoundControl), 0 without one.
int32_t systemValue(const char* name);
