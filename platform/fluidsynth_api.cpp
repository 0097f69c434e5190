/*
 * Resolves each name in the header's function list from the FluidSynth shared library into one
 * table, which both accessors read.
 */
#include "platform/fluidsynth_api.h"

#include "platform/shared_library.h"

namespace platform {
namespace {

using Loaded = LoadedFunctions<FluidSynthApi>;

// The local static is initialised once even when threads race here, so later calls reuse the first
// result.
Loaded& loaded() {
  static Loaded* once = Loaded::load(
      {NVQ_LIBFLUIDSYNTH_FILE}, "FluidSynth", [](const LibrarySet& library, FluidSynthApi& api, std::string& missing) {
#define NVQ_FLUIDSYNTH_FIND(name) library.resolve(#name, api.name, missing);
        NVQ_FLUIDSYNTH_FUNCTIONS(NVQ_FLUIDSYNTH_FIND)
#undef NVQ_FLUIDSYNTH_FIND
      });
  return *once;
}

}  // namespace

const FluidSynthApi* fluidSynthApi() { return loaded().ready ? &loaded().api : nullptr; }
const std::string& fluidSynthLoadError() { return loaded().why; }

}  // namespace platform
