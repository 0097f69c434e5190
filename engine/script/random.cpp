#include "engine/script/random.h"

#include <array>
#include <mutex>

#include "platform/clock.h"

namespace {

constexpr int N = 624, M = 397;
constexpr uint32_t kMatrixA = 0x9908b0df, kUpperMask = 0x80000000, kLowerMask = 0x7fffffff;

std::mutex lock;
std::array<uint32_t, N> state;
int index = N + 1;  // N + 1: not seeded yet

// The 1998 reference fill: each word is 69069 times the one before it.
void seedLocked(uint32_t seed) {
  // A zero seed would leave the whole state zero and the generator would give 0 for ever.
  state[0] = seed != 0 ? seed : 4357;
  for (int i = 1; i < N; ++i) state[i] = 69069 * state[i - 1];
  index = N;
}

uint32_t twist(uint32_t upper, uint32_t lower, uint32_t far) {
  uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
  return far ^ (y >> 1) ^ ((y & 1) ? kMatrixA : 0);
}

}  // namespace

void seedRandom(uint32_t seed) {
  std::lock_guard guard(lock);
  seedLocked(seed);
}

uint32_t nextRandom() {
  std::lock_guard guard(lock);
  if (index >= N) {
    if (index == N + 1) seedLocked(4357);
    int k = 0;
    for (; k < N - M; ++k) state[k] = twist(state[k], state[k + 1], state[k + M]);
    for (; k < N - 1; ++k) state[k] = twist(state[k], state[k + 1], state[k + (M - N)]);
    state[N - 1] = twist(state[N - 1], state[0], state[M - 1]);
    index = 0;
  }
  uint32_t y = state[index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680;
  y ^= (y << 15) & 0xefc60000;
  y ^= y >> 18;
  return y;
}

void seedRandomFromTime() {
  seedRandom(static_cast<uint32_t>(platform::epochMs()));
}
