/*
 * Derives engine time from a steady clock that starts with the program, multiplied by the speed
 * factor, or from a hand-moved counter in virtual mode. Sleeping takes the matching path: a real
 * sleep of scaled length, or an advance of the counter. The mode, factor and counter are separate
 * atomics, while calendar time bypasses all three.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace platform {
namespace {

using Steady = std::chrono::steady_clock;
const Steady::time_point startTime = Steady::now();
std::atomic<double> speed{1.0};
std::atomic<bool> virtualOn{false};
std::atomic<uint64_t> virtualNow{0};

}  // namespace

bool virtualClock() { return virtualOn.load(); }

uint32_t nowMs() {
  if (virtualOn.load()) return static_cast<uint32_t>(virtualNow.load());
  double wall = std::chrono::duration<double, std::milli>(Steady::now() - startTime).count();
  // Going through 64 bits makes the result wrap after 2^32 ms, about 49.7 days, where a direct
  // conversion from double would be undefined.
  return static_cast<uint32_t>(static_cast<uint64_t>(wall * speed.load()));
}

void sleepMs(uint32_t ms) {
  if (virtualOn.load()) {
    advanceMs(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wallMsFor(ms)));
}

// Zero and negative factors become 1, as wallMsFor divides by this value.
void setSpeedFactor(double factor) { speed.store(factor > 0 ? factor : 1.0); }
double speedFactor() { return speed.load(); }

void setVirtualClock(bool on) {
  // Seeded before the flag is set, while nowMs still reads the real clock, so time continues
  // without a jump.
  if (on && !virtualOn.load()) virtualNow.store(nowMs());
  virtualOn.store(on);
}

void advanceMs(uint32_t ms) { virtualNow.fetch_add(ms); }

double wallMsFor(uint32_t ms) { return ms / speed.load(); }

uint64_t wallMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - startTime).count());
}

uint64_t epochMs() {
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

LocalTime localTimeAt(int64_t secondsSince1970) {
  std::time_t when = static_cast<std::time_t>(secondsSince1970);
  std::tm fields{};
  // A time that cannot be converted gives the default date, 1970-01-01.
  if (!::localtime_r(&when, &fields)) return LocalTime{};
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_wday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

LocalTime localNow() { return localTimeAt(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())); }

}  // namespace platform
