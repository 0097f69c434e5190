/*
 * Keeps at most one MIDI song open in the running engine's sequencer and starts, pauses, resumes
 * and ends it. playMidi turns the name into a loose path, opens the song from it and plays it; the
 * other calls act on the held song and do nothing when there is none. The playing flag lives
 * apart, in the sound manager.
 */
#include "engine/audio/midi_player.h"

#include <memory>

#include "engine/audio/sound_manager.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/midi.h"

MidiPlayer::MidiPlayer() = default;
MidiPlayer::~MidiPlayer() = default;

std::string mediaPath(const std::string& name) {
  std::string relative = engine().config.packageMode ? name : "SND\\" + name;
  // Only a regular file: the video's library would wait for ever on a FIFO.
  auto path = platform::resolveGameFile(engine().config.installFolder, relative);
  return path ? path->string() : std::string();
}

bool playMidi(const std::string& name, bool loop) {
  // Must come first, since it clears the playing flag that is set again below.
  stopMidi();
  MidiPlayer& midi = engine().midi;
  engine().sound.cdMidiLoop = loop;
  // "BGM\A.MID" is kept as "A.MID".
  size_t cut = name.find_last_of("\\/");
  midi.name = cut == std::string::npos ? name : name.substr(cut + 1);
  std::string path = mediaPath(name);
  noteMediaStart();
  engine().sound.midiPlaying = true;
  cancelFadeOut();
  if (path.empty()) return false;
  midi.song = platform::MidiSong::open(path);
  if (!midi.song) return false;
  if (!midi.song->play(loop)) {
    midi.song.reset();
    return false;
  }
  return true;
}

void stopMidi() {
  engine().midi.song.reset();
  engine().sound.midiPlaying = false;
}

void pauseMidi() {
  if (auto& song = engine().midi.song) song->pause();
}

void resumeMidi() {
  if (auto& song = engine().midi.song) song->resume();
}

std::string midiName() { return engine().midi.name; }

// False without a song, so also after a failed open.
bool midiFinished() {
  const auto& song = engine().midi.song;
  return song && song->finished();
}
