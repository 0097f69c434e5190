// The "sequencer" device: one MIDI file at a time, opened as a loose file (the install folder,
// then "SND\" in folder mode) and rendered into the mixer. Game thread.
#pragma once
#include <memory>
#include <string>

namespace platform {
class MidiSong;
}

// The engine's sequencer: the open MIDI file and its name.
struct MidiPlayer {
  MidiPlayer();
  ~MidiPlayer();  // stops the file
  std::unique_ptr<platform::MidiSong> song;
  std::string name;  // the name part of the file's path
};

// The operations below work on the running engine's sequencer and sound manager.

// Stops any MIDI file, then opens `name` and plays it; a looping file starts again after its
// last event. Sets the MIDI playing flag even when the file cannot be opened. False then.
bool playMidi(const std::string& name, bool loop);
// Stops and closes the MIDI file, if one is open.
void stopMidi();
void pauseMidi();
void resumeMidi();
// The name part of the MIDI file's path, for the playing-media list.
std::string midiName();
// True once a MIDI file that does not loop has played to its end.
bool midiFinished();
// The loose path of a media file named by a scenario: install folder, "SND\" in folder mode.
std::string mediaPath(const std::string& name);
