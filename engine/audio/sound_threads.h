// Sounds on their own threads: each playing sound file has a thread that owns its player and is
// controlled only through thread messages, and a name (its alias) in the sound alias table under
// which the script stops, pauses, resumes and fades it.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/resources.h"

// What the starter hands to a new sound thread (sound_threads.cpp).
struct WaveJob;

// The sound alias table and the jobs of the sound threads, under one lock.
class SoundThreads {
 public:
  SoundThreads();
  ~SoundThreads();  // stops every sound and joins every sound thread
  SoundThreads(const SoundThreads&) = delete;
  SoundThreads& operator=(const SoundThreads&) = delete;

  std::mutex lock;  // guards the table, the jobs and the jobs' thread handles
  std::map<std::string, std::shared_ptr<WaveJob>> aliasTable;
  std::vector<std::shared_ptr<WaveJob>> liveJobs;  // every job whose thread has not been joined
  std::condition_variable changed;
};

// The operations below work on the running engine's sound threads.

// Thread messages of the sound threads.
namespace soundmsg {
constexpr uint32_t Opened = 32778;  // to the starter: the sound is open and registered, or failed
constexpr uint32_t Refill = 32779, Stop = 32780, Pause = 32781, Resume = 32782, Fade = 32783, Spare = 32784;
}  // namespace soundmsg

// Starts `fileName` (read as a resource of `kind`) under `alias`, after stopping what plays
// under that alias. `volume` 0 to 100 sets the level (volume × 128 / 100). Result: 0 when the
// sound runs, 1 when the file is missing (traced), -1 when its thread could not open it.
// Normally the game thread.
int startWave(const char* fileName, const char* alias, bool loop, int volume, ResourceKind kind);
// With an alias the call returns once the alias has left the table; with none (null or empty)
// every sound is stopped and every sound thread has ended when it returns.
void stopWave(const char* alias);
void pauseWave(const char* alias);
void resumeWave(const char* alias);
// Fades to `volume` (0 to 100, as level volume × 128 / 100) over `durationMs`.
void fadeWave(const char* alias, int volume, uint32_t durationMs);
bool isWavePlaying(const char* alias);

// What the playing-media list records of each sound in the table, in alias order.
struct PlayingSound {
  std::string fileName, alias;
  uint16_t volume = 0;
  bool loop = false, paused = false;
};
std::vector<PlayingSound> playingSounds();

// Sound threads started and not yet joined (a thread that ended by itself is joined by the next
// start or stop).
int soundThreadCount();
// The current level (0 to 128) of the sound under `alias`; -1 when none plays.
int waveLevel(const char* alias);
// Bytes of PCM of the sound under `alias` that have been heard; 0 when none plays.
uint64_t waveHeardBytes(const char* alias);
// Waits up to `ms` engine milliseconds until every sound thread has written all it can for now
// (its ring is full, or its data is all written) so that the mixer can be pulled without gaps.
// For tests and tools that drive the mixer themselves.
bool waitForSoundsFilled(uint32_t ms);
