#include "engine/audio/level_fade.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/audio/wave_player.h"
#include "platform/clock.h"
#include "platform/mixer.h"
#include "platform/threads.h"

namespace {

struct LevelFade {
  WavePlayer* player = nullptr;
  int from = 0, target = 0;
  uint32_t startMs = 0, durationMs = 0;
  uint32_t periodMs = 1, nextMs = 0;
};

struct FadeTimer {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<LevelFade> fades;
  platform::EngineThread thread;
  bool stopping = false;

  // The level at `now`: from the elapsed time, so that a late tick does not slow the fade down.
  static int levelAt(const LevelFade& f, uint32_t now) {
    uint32_t elapsed = now - f.startMs;
    if (elapsed >= f.durationMs) return f.target;
    int64_t span = f.target - f.from;
    return f.from + static_cast<int>(span * elapsed / f.durationMs);
  }

  int run() {
    std::unique_lock guard(lock);
    while (!stopping) {
      if (fades.empty()) {
        changed.wait(guard, [this] { return stopping || !fades.empty(); });
        continue;
      }
      uint32_t now = platform::nowMs();
      uint32_t wait = 1000;
      for (auto it = fades.begin(); it != fades.end();) {
        if (static_cast<int32_t>(it->nextMs - now) <= 0) {
          int level = levelAt(*it, now);
          it->player->setLevel(level);
          if (level == it->target) {
            it = fades.erase(it);
            continue;
          }
          it->nextMs = now + it->periodMs;
        }
        wait = std::min<uint32_t>(wait, it->nextMs - now);
        ++it;
      }
      size_t count = fades.size();
      platform::waitForMixer(changed, guard, std::max<uint32_t>(wait, 1),
                             [&] { return stopping || fades.size() != count; });
    }
    return 0;
  }

  void removeLocked(WavePlayer* player) {
    fades.erase(std::remove_if(fades.begin(), fades.end(), [&](const LevelFade& f) { return f.player == player; }),
                fades.end());
  }
};

FadeTimer& timer() {
  static FadeTimer* instance = new FadeTimer;
  return *instance;
}

}  // namespace

void startLevelFade(WavePlayer* player, int target, uint32_t durationMs) {
  FadeTimer& t = timer();
  target = std::clamp(target, 0, 0xffff);
  int current = player->level();
  std::lock_guard guard(t.lock);
  t.removeLocked(player);
  if (current == target) return;
  uint32_t steps = static_cast<uint32_t>(std::abs(target - current));
  LevelFade f;
  f.player = player;
  f.from = current;
  f.target = target;
  f.startMs = platform::nowMs();
  // A duration spreads the steps evenly; without one each step takes the timer's shortest period.
  f.durationMs = durationMs > 0 ? durationMs : steps;
  f.periodMs = std::max<uint32_t>(1, f.durationMs / steps);
  f.nextMs = f.startMs + f.periodMs;
  t.fades.push_back(f);
  if (!t.thread.running()) {
    t.stopping = false;
    t.thread.start([&t] { return t.run(); });
  }
  t.changed.notify_all();
}

void cancelLevelFade(WavePlayer* player) {
  FadeTimer& t = timer();
  std::lock_guard guard(t.lock);
  t.removeLocked(player);
  t.changed.notify_all();
}

bool levelFadeRunning(WavePlayer* player) {
  FadeTimer& t = timer();
  std::lock_guard guard(t.lock);
  return std::any_of(t.fades.begin(), t.fades.end(), [&](const LevelFade& f) { return f.player == player; });
}

void stopLevelFadeTimer() {
  FadeTimer& t = timer();
  {
    std::lock_guard guard(t.lock);
    t.stopping = true;
    t.fades.clear();
    t.changed.notify_all();
  }
  t.thread.join();
}
