// The FluidSynth functions MIDI music uses, loaded with the library the first time a song plays:
// loading it with the program would slow every start. Only platform/ includes this.
#pragma once
#include <fluidsynth.h>

#include <string>

namespace platform {

#define NVQ_FLUIDSYNTH_FUNCTIONS(X)                                                                 \
  X(fluid_set_log_function) X(new_fluid_settings) X(fluid_settings_setnum) X(fluid_settings_setstr) \
  X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload) X(fluid_synth_system_reset)        \
  X(fluid_synth_all_sounds_off) X(fluid_synth_write_s16) X(new_fluid_player) X(delete_fluid_player) \
  X(fluid_player_add_mem) X(fluid_player_play) X(fluid_player_stop) X(fluid_player_seek)            \
  X(fluid_player_get_status) X(fluid_player_get_total_ticks) X(fluid_player_get_current_tick)

struct FluidSynthApi {
#define NVQ_FLUIDSYNTH_POINTER(name) decltype(&::name) name = nullptr;
  NVQ_FLUIDSYNTH_FUNCTIONS(NVQ_FLUIDSYNTH_POINTER)
#undef NVQ_FLUIDSYNTH_POINTER
};

// The functions, loading the library on the first call (any thread); null when it cannot be
// loaded, and then fluidSynthLoadError says why.
const FluidSynthApi* fluidSynthApi();
const std::string& fluidSynthLoadError();

}  // namespace platform
