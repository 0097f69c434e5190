// Feeds arbitrary bytes to the MIDI reader as a song file: it opens exactly the files that pass
// the check of their chunks and events, and only those reach the synthesiser. An opened song is
// played until its sound buffer is full, which has the synthesiser read its tracks (when a General
// MIDI soundfont is installed), and then stopped.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/midi.h"
#include "platform/midi_file.h"
#include "platform/stream_feed.h"

namespace {

// One file per process, so that parallel fuzzing processes do not share it; removed at exit.
struct SongFile {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("nvq-fuzz-" + std::to_string(std::random_device{}()) + ".mid");
  ~SongFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SongFile file;
  static const bool canPlay = !platform::midiSoundfont().empty();
  {
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  auto song = platform::MidiSong::open(file.path);
  const bool isMidi = platform::isWellFormedMidiFile(data, size);
  if (static_cast<bool>(song) != isMidi) std::abort();
  if (!song || !canPlay) return 0;
  if (!song->play(false)) return 0;
  platform::waitForStreamsFilled(10000);
  song->stop();
  return 0;
}
