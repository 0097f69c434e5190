// MIDI in a build without FluidSynth: no song opens, and the first attempt says why. The engine
// then goes on as with a file that is not MIDI: silently.
#include "platform/midi.h"
#include "platform/unavailable.h"

namespace platform {

bool midiAvailable() { return false; }

std::filesystem::path midiSoundfont() { return {}; }

std::unique_ptr<MidiSong> MidiSong::open(const std::filesystem::path&) {
  noteUnavailable("midi", "MIDI: not available in this build (built without FluidSynth); MIDI music is silent");
  return nullptr;
}

// No song exists, so these are never reached; they complete the class.
MidiSong::~MidiSong() = default;
bool MidiSong::play(bool) { return false; }
void MidiSong::pause() {}
void MidiSong::resume() {}
void MidiSong::stop() {}
bool MidiSong::finished() const { return true; }
void MidiSong::setGain(float gain) { gain_ = gain; }
uint32_t MidiSong::render(uint8_t*, uint32_t) { return 0; }

}  // namespace platform
