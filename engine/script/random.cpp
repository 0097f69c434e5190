#include "engine/script/random.h"

#include <array>
#include <mutex>

#include "platform/clock.h"

namespace {

constexpr int M = 397;
constexpr uint32_t kMatrixA = 0x9908b0df, kUpperMask = 0x80000000, kLowerMask = 0x7fffffff;

uint32_t twist(uint32_t upper, uint32_t lower, uint32_t far) {
  uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
  return far ^ (y >> 1) ^ ((y & 1) ? kMatrixA : 0);
}

}  // namespace

// The 1998 reference fill: each word is 69069 times the one before it.
void Random::seedLocked(uint32_t seed) {
  // A zero seed would leave the whole state zero and the generator would give 0 for ever.
  state_[0] = seed != 0 ? seed : 4357;
  for (int i = 1; i < N; ++i) state_[i] = 69069 * state_[i - 1];
  index_ = N;
}

void Random::seed(uint32_t seed) {
  std::lock_guard guard(lock_);
  seedLocked(seed);
}

uint32_t Random::next() {
  std::lock_guard guard(lock_);
  if (index_ >= N) {
    if (index_ == N + 1) seedLocked(4357);
    int k = 0;
    for (; k < N - M; ++k) state_[k] = twist(state_[k], state_[k + 1], state_[k + M]);
    for (; k < N - 1; ++k) state_[k] = twist(state_[k], state_[k + 1], state_[k + (M - N)]);
    state_[N - 1] = twist(state_[N - 1], state_[0], state_[M - 1]);
    index_ = 0;
  }
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680;
  y ^= (y << 15) & 0xefc60000;
  y ^= y >> 18;
  return y;
}

void Random::seedFromTime() {
  seed(static_cast<uint32_t>(platform::epochMs()));
}
