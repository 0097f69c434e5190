#include "engine/audio/midi_player.h"

#include <memory>

#include "engine/audio/sound_manager.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/midi.h"

namespace {

std::unique_ptr<platform::MidiSong> gSong;
std::string gName;

}  // namespace

std::string mediaPath(const std::string& name) {
  std::string relative = engine().config.packageMode ? name : "SND\\" + name;
  auto path = platform::resolveGamePath(engine().config.installFolder, relative);
  return path ? path->string() : std::string();
}

bool playMidi(const std::string& name, bool loop) {
  stopMidi();
  gSound.cdMidiLoop = loop;
  size_t cut = name.find_last_of("\\/");
  gName = cut == std::string::npos ? name : name.substr(cut + 1);
  std::string path = mediaPath(name);
  noteMediaStart();
  gSound.midiPlaying = true;
  cancelFadeOut();
  if (path.empty()) return false;
  gSong = platform::MidiSong::open(path);
  if (!gSong) return false;
  if (!gSong->play(loop)) {
    gSong.reset();
    return false;
  }
  return true;
}

void stopMidi() {
  gSong.reset();
  gSound.midiPlaying = false;
}

void pauseMidi() {
  if (gSong) gSong->pause();
}

void resumeMidi() {
  if (gSong) gSong->resume();
}

std::string midiName() { return gName; }

bool midiFinished() { return gSong && gSong->finished(); }
