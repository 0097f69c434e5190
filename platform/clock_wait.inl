#pragma once
#include <chrono>

namespace platform {

bool virtualClock();

template <class Pred>
bool waitForMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms, Pred done) {
  if (done()) return true;
  if (virtualClock()) {
    lock.unlock();
    advanceMs(ms);
    lock.lock();
    return done();
  }
  auto wall = std::chrono::duration<double, std::milli>(wallMsFor(ms));
  return cv.wait_for(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(wall), done);
}

}  // namespace platform
