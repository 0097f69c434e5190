/*
 * Plays MIDI songs by rendering them through one FluidSynth synthesiser, shared by the process,
 * into a mixer buffer. Playing a song makes the buffer and starts the feeder, which asks for
 * blocks of samples; the first block loads the library and soundfont if needed and creates the
 * song's player. The shared lock is held while a block is rendered and while a player is deleted,
 * so the two cannot overlap.
 */
#include "platform/midi.h"

#include "platform/fluidsynth_api.h"

#include <atomic>
#include <mutex>

#include "platform/files.h"
#include "platform/midi_file.h"
#include "platform/unavailable.h"

namespace platform {
namespace {

// The FluidSynth functions, once fluidSynthLoaded said yes.
const FluidSynthApi& fs() { return *fluidSynthApi(); }

// Loads FluidSynth on first use; false (said once) when it cannot be loaded.
bool fluidSynthLoaded() {
  if (fluidSynthApi()) return true;
  std::string text = "MIDI: not available (" + fluidSynthLoadError() + "); MIDI music is silent";
  noteUnavailable("midi", text.c_str());
  return false;
}

// One synthesiser for the process: the soundfont takes a noticeable time to load.
struct Synth {
  std::mutex lock;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  bool tried = false;
};

// Never destroyed, so a song held by a static object can still take the lock when its destructor
// stops it.
Synth& shared() {
  static Synth* instance = new Synth;
  return *instance;
}

// Loads the soundfont on first use; the caller holds the synthesiser's lock.
fluid_synth_t* synthLocked() {
  Synth& s = shared();
  if (s.tried) return s.synth;
  // Set before any step that can fail, so a failure is remembered and later calls return null
  // without trying again.
  s.tried = true;
  if (!fluidSynthLoaded()) return nullptr;
  for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fs().fluid_set_log_function(level, nullptr, nullptr);
  std::filesystem::path font = midiSoundfont();
  if (font.empty()) return nullptr;
  s.settings = fs().new_fluid_settings();
  if (!s.settings) return nullptr;
  fs().fluid_settings_setnum(s.settings, "synth.sample-rate", kMixRate);
  fs().fluid_settings_setnum(s.settings, "synth.gain", 0.5);
  // The player's clock then advances with the samples rendered, not with real time, so tempo holds
  // however early blocks are requested.
  fs().fluid_settings_setstr(s.settings, "player.timing-source", "sample");
  s.synth = fs().new_fluid_synth(s.settings);
  if (s.synth && fs().fluid_synth_sfload(s.synth, font.c_str(), 1) == FLUID_FAILED) {
    fs().delete_fluid_synth(s.synth);
    s.synth = nullptr;
  }
  return s.synth;
}

// Two seconds of output at the mixer's rate.
constexpr uint32_t kTailFrames = kMixRate * 2;

}  // namespace

bool midiAvailable() { return fluidSynthLoaded(); }

std::filesystem::path midiSoundfont() {
  for (const char* p : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

std::unique_ptr<MidiSong> MidiSong::open(const std::filesystem::path& file) {
  std::unique_ptr<MidiSong> song(new MidiSong);
  if (!readWholeFile(file, song->file_) || !isWellFormedMidiFile(song->file_.data(), song->file_.size()))
    return nullptr;
  return song;
}

MidiSong::~MidiSong() { stop(); }

bool MidiSong::play(bool looping) {
  // Drops the previous player, so that render creates a fresh one at the first tick.
  stop();
  looping_ = looping;
  ended_ = false;
  tailLeft_ = kTailFrames;
  buffer_ = SoundBuffer::create(PcmFormat{}, kMixRate * 4 * 2);
  if (!buffer_) return false;
  buffer_->setGain(gain_);
  return feeder_.start(
      buffer_, [this](uint8_t* out, uint32_t bytes) { return render(out, bytes); }, [this] { ended_ = true; },
      4096 * 4);
}

// On the feeder's thread. The player is created there too, after the soundfont has loaded.
uint32_t MidiSong::render(uint8_t* out, uint32_t bytes) {
  Synth& s = shared();
  std::lock_guard guard(s.lock);
  fluid_synth_t* synth = synthLocked();
  if (!synth) return 0;
  auto* player = static_cast<fluid_player_t*>(player_);
  if (!player) {
    fs().fluid_synth_system_reset(synth);
    player = fs().new_fluid_player(synth);
    if (!player || fs().fluid_player_add_mem(player, file_.data(), file_.size()) != FLUID_OK ||
        fs().fluid_player_play(player) != FLUID_OK) {
      if (player) fs().delete_fluid_player(player);
      return 0;
    }
    player_ = player;
  }
  // The player keeps reporting "playing" while notes die away: the end is its last tick.
  int total = fs().fluid_player_get_total_ticks(player);
  // The total can still be 0 before the player has parsed the song; without the check, tick 0 of 0
  // would count as the end.
  bool atEnd = fs().fluid_player_get_status(player) == FLUID_PLAYER_DONE ||
               (total > 0 && fs().fluid_player_get_current_tick(player) >= total);
  if (atEnd && looping_) {
    fs().fluid_player_stop(player);
    fs().fluid_player_seek(player, 0);
    fs().fluid_player_play(player);
    atEnd = false;
  }
  uint32_t frames = bytes / 4;
  if (atEnd) {
    // With 100 frames left and 4096 asked for, 100 are rendered and the next call returns 0.
    if (tailLeft_ == 0) return 0;
    frames = std::min(frames, tailLeft_);
    tailLeft_ -= frames;
  }
  auto* samples = reinterpret_cast<int16_t*>(out);
  // Both channels write to the same array, left from index 0 and right from index 1 in steps of 2,
  // which interleaves them.
  fs().fluid_synth_write_s16(synth, static_cast<int>(frames), samples, 0, 2, samples, 1, 2);
  return frames * 4;
}

void MidiSong::stop() {
  // Comes before the player is deleted: a later render would find player_ null and create another.
  feeder_.stop();
  if (player_) {
    Synth& s = shared();
    std::lock_guard guard(s.lock);
    auto* player = static_cast<fluid_player_t*>(player_);
    fs().fluid_player_stop(player);
    fs().delete_fluid_player(player);
    player_ = nullptr;
    // Channel -1 means all channels; notes still held would otherwise sound on in the shared
    // synthesiser.
    if (s.synth) fs().fluid_synth_all_sounds_off(s.synth, -1);
  }
}

void MidiSong::pause() { feeder_.pause(); }
void MidiSong::resume() { feeder_.resume(); }
bool MidiSong::finished() const { return ended_; }

void MidiSong::setGain(float gain) {
  // Kept as well as applied, because play makes a new buffer and gives it this gain.
  gain_ = gain;
  if (buffer_) buffer_->setGain(gain);
}

}  // namespace platform
