/*
 * Ramps player levels from one shared thread. Starting a fade queues it and launches the thread if
 * needed; the thread applies due steps, drops finished fades and sleeps in between. One lock
 * guards the list and stays held while a level is set, so a player must outlive its fade or cancel
 * it first.
 */
#include "engine/audio/level_fade.h"

#include <algorithm>
#include <cstdlib>

#include "engine/audio/wave_player.h"
#include "platform/clock.h"
#include "platform/mixer.h"

LevelFades::~LevelFades() { stopTimer(); }

// The level at `now`: from the elapsed time, so that a late tick does not slow the fade down.
int LevelFades::levelAt(const Fade& f, uint32_t now) {
  uint32_t elapsed = now - f.startMs;
  if (elapsed >= f.durationMs) return f.target;
  // The product is taken in 64 bits so long fades cannot overflow it. From 128 to 0 over 1000 ms,
  // 250 ms in: -128 * 250 / 1000 = -32, giving level 96.
  int64_t span = f.target - f.from;
  return f.from + static_cast<int>(span * elapsed / f.durationMs);
}

uint32_t LevelFades::stepLocked() {
  uint32_t now = platform::nowMs();
  uint32_t wait = 1000;
  for (auto it = fades_.begin(); it != fades_.end();) {
    // The signed difference keeps the comparison right when the millisecond counter wraps.
    if (static_cast<int32_t>(it->nextMs - now) <= 0) {
      int level = levelAt(*it, now);
      it->player->setLevel(level);
      if (level == it->target) {
        it = fades_.erase(it);
        continue;
      }
      // Counted from now, so a late tick skips missed steps instead of replaying them.
      it->nextMs = now + it->periodMs;
    }
    wait = std::min<uint32_t>(wait, it->nextMs - now);
    ++it;
  }
  return wait;
}

void LevelFades::step() {
  std::lock_guard guard(lock_);
  stepLocked();
}

size_t LevelFades::runningCount() {
  std::lock_guard guard(lock_);
  return fades_.size();
}

int LevelFades::run() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    if (fades_.empty()) {
      changed_.wait(guard, [this] { return stopping_ || !fades_.empty(); });
      continue;
    }
    uint32_t wait = stepLocked();
    size_t count = fades_.size();
    platform::waitForMixer(changed_, guard, std::max<uint32_t>(wait, 1),
                           [&] { return stopping_ || fades_.size() != count; });
  }
  return 0;
}

void LevelFades::removeLocked(WavePlayer* player) {
  fades_.erase(std::remove_if(fades_.begin(), fades_.end(), [&](const Fade& f) { return f.player == player; }),
               fades_.end());
}

void LevelFades::start(WavePlayer* player, int target, uint32_t durationMs) {
  target = std::clamp(target, 0, 0xffff);
  int current = player->level();
  std::lock_guard guard(lock_);
  removeLocked(player);
  if (current == target) return;
  uint32_t steps = static_cast<uint32_t>(std::abs(target - current));
  Fade f;
  f.player = player;
  f.from = current;
  f.target = target;
  f.startMs = platform::nowMs();
  // A duration spreads the steps evenly; without one each step takes the timer's shortest period.
  f.durationMs = durationMs > 0 ? durationMs : steps;
  // Equal levels returned above, so steps is not zero. 128 steps over 1000 ms give a 7 ms period.
  f.periodMs = std::max<uint32_t>(1, f.durationMs / steps);
  f.nextMs = f.startMs + f.periodMs;
  fades_.push_back(f);
  if (!thread_.running()) {
    stopping_ = false;
    thread_.start([this] { return run(); });
  }
  changed_.notify_all();
}

void LevelFades::cancel(WavePlayer* player) {
  std::lock_guard guard(lock_);
  removeLocked(player);
  changed_.notify_all();
}

bool LevelFades::running(WavePlayer* player) {
  std::lock_guard guard(lock_);
  return std::any_of(fades_.begin(), fades_.end(), [&](const Fade& f) { return f.player == player; });
}

void LevelFades::stopTimer() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    fades_.clear();
    changed_.notify_all();
  }
  // Joined outside the lock, because the thread must retake it to see stopping_ and leave.
  thread_.join();
}
