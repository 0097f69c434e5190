// The random generator behind _SYS_RAND and the random parts of transitions and effects: the
// Mersenne Twister MT19937 with its 1998 reference seeding (a linear congruential fill with
// multiplier 69069; 4357 when never seeded). The engine owns one (`engine().random`). Any thread.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>

class Random {
 public:
  void seed(uint32_t seed);
  // The next 32-bit number; a generator that was never seeded seeds itself with 4357 first.
  uint32_t next();
  // Seeds with the wall clock's milliseconds (start-up), so that every run gets its own sequence.
  void seedFromTime();

 private:
  static constexpr int N = 624;
  void seedLocked(uint32_t seed);

  std::mutex lock_;
  std::array<uint32_t, N> state_{};
  int index_ = N + 1;  // N + 1: not seeded yet
};
