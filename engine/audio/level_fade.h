// Level fades of playing sounds, stepped by one periodic timer thread. Each player has its own
// fade, so fading every sound at once fades each of them; a new fade of a player replaces its
// running one.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/threads.h"

class WavePlayer;

class LevelFades {
 public:
  LevelFades() = default;
  ~LevelFades();  // ends the timer thread
  LevelFades(const LevelFades&) = delete;
  LevelFades& operator=(const LevelFades&) = delete;

  // Moves the player's level to `target` (0 to 128) by steps of one, spread over `durationMs`
  // (without a duration, one step a millisecond). A fade to the current level only ends a
  // running fade of that player. Any thread.
  void start(WavePlayer* player, int target, uint32_t durationMs);
  // Ends the player's fade; after it returns the timer no longer touches the player.
  void cancel(WavePlayer* player);
  bool running(WavePlayer* player);
  size_t runningCount();
  // Applies every fade step that is due by the clock now. The timer thread does this on its own;
  // a test that moves a virtual clock steps the fades with it so.
  void step();
  // Ends every fade and the timer thread (shutdown); a later fade starts it again.
  void stopTimer();

 private:
  struct Fade {
    WavePlayer* player = nullptr;
    int from = 0, target = 0;
    uint32_t startMs = 0, durationMs = 0;
    uint32_t periodMs = 1, nextMs = 0;
  };
  static int levelAt(const Fade& f, uint32_t now);
  uint32_t stepLocked();  // ms until the next step is due
  int run();
  void removeLocked(WavePlayer* player);

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Fade> fades_;
  bool stopping_ = false;
  platform::EngineThread thread_;
};
