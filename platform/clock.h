// The engine's one source of time. Every wait, timer and animation reads this clock, so that
// tests and the --speed option can run the whole engine faster than real time.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// Milliseconds since the clock started, scaled by the speed factor. Any thread.
uint32_t nowMs();

// Sleeps `ms` milliseconds of engine time (ms / speed of wall time). Any thread.
void sleepMs(uint32_t ms);

// Speed factor: 1 is real time, 10 runs every wait ten times faster. Set before threads start.
void setSpeedFactor(double factor);
double speedFactor();

// Virtual mode, for single-threaded tests that drive loops step by step: the clock stands still
// and only moves through advanceMs and sleepMs (which returns at once after advancing).
void setVirtualClock(bool on);
void advanceMs(uint32_t ms);

// Waits on `cv` for at most `ms` engine milliseconds, or until `done` holds. Returns done().
template <class Pred>
bool waitForMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms, Pred done);

// Wall-clock milliseconds that `ms` engine milliseconds take at the current speed.
double wallMsFor(uint32_t ms);

// Real milliseconds since the clock started, whatever the speed factor or the virtual clock say
// (for limits on a whole run, such as --timeout). Any thread.
uint64_t wallMs();

// Milliseconds since 1970-01-01 UTC by the system's calendar clock, which may jump (for seeds,
// never for waits). Any thread.
uint64_t epochMs();

// A local date and time, as the calendar shows it.
struct LocalTime {
  int year = 1970;
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int weekday = 4;  // 0 is Sunday
  int hour = 0, minute = 0, second = 0;
  bool operator==(const LocalTime&) const = default;
};

// The local date and time now, in the system's time zone. Any thread.
LocalTime localNow();

// The local date and time at `secondsSince1970` (UTC), in the system's time zone. Any thread.
LocalTime localTimeAt(int64_t secondsSince1970);

}  // namespace platform

#include "clock_wait.inl"
