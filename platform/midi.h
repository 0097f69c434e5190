// MIDI files played through FluidSynth with the General MIDI soundfont, rendered into the mixer.
// The soundfont is loaded once per process, on first use, on the song's own thread. A build
// without FluidSynth has a stand-in whose songs never open (midi_unavailable.cpp).
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/stream_feed.h"

namespace platform {

// False in a build without FluidSynth.
bool midiAvailable();

class MidiSong {
 public:
  // Reads a standard MIDI file; null when it cannot be read or is not a well-formed one
  // (isWellFormedMidiFile), so the synthesiser never reads a damaged file.
  static std::unique_ptr<MidiSong> open(const std::filesystem::path& file);
  ~MidiSong();  // stops

  // Plays from the beginning; returns at once. A looping song starts again after its last event.
  bool play(bool looping);
  void pause();
  void resume();
  void stop();
  // True once a song that does not loop has played its last event and its sound has died away.
  bool finished() const;
  void setGain(float gain);

 private:
  MidiSong() = default;
  uint32_t render(uint8_t* out, uint32_t bytes);
  std::vector<uint8_t> file_;
  StreamFeeder feeder_;
  std::shared_ptr<SoundBuffer> buffer_;
  void* player_ = nullptr;  // the song's player on the shared synthesiser
  bool looping_ = false;
  uint32_t tailLeft_ = 0;    // frames rendered after the last event, so that notes ring out
  std::atomic<bool> ended_{false};
  float gain_ = 1.0f;
};

// The soundfont used, or an empty path when none is installed (or MIDI is not in the build).
std::filesystem::path midiSoundfont();

}  // namespace platform
