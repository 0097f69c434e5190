// Feeds arbitrary attribute text to PLAY in a small game whose SND\ folder holds two short
// sounds: kinds, aliases, loops, levels, fades, CD tracks and media names from a scenario must
// never leave a sound thread or a sound buffer behind once everything is stopped, nor make the
// tag touch memory it does not own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/cd_player.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/sound_threads.h"
#include "engine/audio/video_player.h"
#include "engine/core/report.h"
#include "engine/engine.h"
#include "fuzz/quiet_reports.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "platform/mixer.h"

namespace {

void put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A mono 16-bit WAVE file of `frames` frames of a falling ramp.
std::vector<uint8_t> wave(uint32_t frames) {
  std::vector<uint8_t> v;
  const char* riff = "RIFF";
  v.insert(v.end(), riff, riff + 4);
  put(v, 36 + frames * 2, 4);
  const char* fmt = "WAVEfmt ";
  v.insert(v.end(), fmt, fmt + 8);
  put(v, 16, 4);
  put(v, 1, 2), put(v, 1, 2), put(v, 22050, 4), put(v, 44100, 4), put(v, 2, 2), put(v, 16, 2);
  const char* chunk = "data";
  v.insert(v.end(), chunk, chunk + 4);
  put(v, frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) put(v, 30000 - i * 7, 2);
  return v;
}

// The game folder, one per process (parallel fuzzing processes do not share it); removed at exit.
struct Game {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("nvq-fuzz-play-" + std::to_string(std::random_device{}()));
  Game() {
    std::filesystem::create_directories(dir / "SND");
    for (const auto& [name, frames] : {std::pair{"A.WAV", 200u}, std::pair{"LOOP.WAV", 4000u}}) {
      const std::vector<uint8_t> bytes = wave(frames);
      std::ofstream(dir / "SND" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  ~Game() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void setUpEngine(const Game& game) {
  engine().config.installFolder = game.dir;
  engine().config.packageMode = false;
  engine().config.headless = true;
  silenceReports();
  buildTagTable();
  registerAudioTags();
}

void stopEverything() {
  stopWave(nullptr);
  stopMidi();
  videoControl(1, 0);
  cdControl(cdop::Stop, 0);
  cdControl(cdop::Close, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Game game;
  static const int buffersBefore = platform::soundBufferCount();
  Engine running;
  setUpEngine(game);
  std::string text = "PLAY " + std::string(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, std::min<size_t>(text.find('\0'), engine().state.commandBuffer.size() - 1));
  engine().state.commandBuffer.fill(0);
  std::memcpy(engine().state.commandBuffer.data(), text.data(), text.size());
  setState(code::Play, mode::Script);
  for (int step = 0; step < 200; ++step) {
    dispatchStep();
    const uint16_t now = getCommandCode();
    if (now == code::Next || now == code::Stopped) break;
  }
  stopEverything();
  if (soundThreadCount() != 0 || platform::soundBufferCount() != buffersBefore) std::abort();
  return 0;
}
