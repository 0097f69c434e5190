/*
 * Tests a thread that can start suspended, be parked at its own checkpoints, resumed, waited for
 * and started again. Suspending is cooperative: suspend makes a request, the body parks when it
 * reaches checkpoint, and waitParked tells the caller when that has happened. The bodies and tests
 * talk through Progress, whose counter and stop flag are guarded by its lock.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

using platform::EngineThread;

namespace {

constexpr uint32_t patientMs = 60000;

// A counter the body advances and the test waits on.
struct Progress {
  std::mutex lock;
  std::condition_variable changed;
  int turns = 0;
  bool stop = false;

  void step() {
    std::lock_guard guard(lock);
    ++turns;
    changed.notify_all();
  }
  // Waits for strictly more than count turns, so passing an earlier reading proves that the body
  // has moved on since.
  void waitBeyond(int count) {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return turns > count; });
  }
  bool stopped() {
    std::lock_guard guard(lock);
    return stop;
  }
  int seen() {
    std::lock_guard guard(lock);
    return turns;
  }
};

}  // namespace

TEST(EngineThread, CreatedSuspendedBeginsOnlyAfterResume) {
  EngineThread thread;
  std::atomic<bool> began{false};
  EngineThread* inside = nullptr;
  ASSERT_TRUE(thread.start(
      [&] {
        began = true;
        inside = platform::currentEngineThread();
        return 7;
      },
      true));
  // Waiting for the park first gives the check of began its meaning: the thread exists and is
  // held, not merely slow to start.
  EXPECT_TRUE(thread.waitParked(patientMs));
  EXPECT_FALSE(began.load());
  EXPECT_TRUE(thread.running());
  thread.resume();
  EXPECT_TRUE(thread.waitEnd(patientMs));
  EXPECT_TRUE(began.load());
  EXPECT_EQ(thread.exitCode(), 7);
  EXPECT_FALSE(thread.running());
  // Written by the body without a lock, so it is read only after waitEnd has reported the end.
  EXPECT_EQ(inside, &thread);
  EXPECT_EQ(platform::currentEngineThread(), nullptr);
}

TEST(EngineThread, SuspendParksTheThreadAtItsNextCheckpointUntilResumed) {
  EngineThread thread;
  Progress progress;
  ASSERT_TRUE(thread.start([&] {
    while (!progress.stopped()) {
      // Called without holding progress.lock. A thread parked with that lock would block seen and
      // the test would hang.
      platform::currentEngineThread()->checkpoint();
      progress.step();
    }
    return 0;
  }));
  // Makes sure the loop is already turning, so the suspend meets a running body.
  progress.waitBeyond(0);
  thread.suspend();
  ASSERT_TRUE(thread.waitParked(patientMs));
  int parkedAt = progress.seen();
  EXPECT_TRUE(thread.parked());
  EXPECT_EQ(progress.seen(), parkedAt) << "a parked thread makes no progress";
  thread.resume();
  progress.waitBeyond(parkedAt);
  {
    // The block frees the lock before waitEnd; the body needs it in stopped to see the flag.
    std::lock_guard guard(progress.lock);
    progress.stop = true;
  }
  EXPECT_TRUE(thread.waitEnd(patientMs));
}

TEST(EngineThread, WaitEndGivesUpAfterItsTimeOnTheEngineClock) {
  EngineThread thread;
  Progress progress;
  ASSERT_TRUE(thread.start([&] {
    // The body sleeps on the condition variable and not on the engine clock, so the virtual wait
    // below cannot end it.
    std::unique_lock guard(progress.lock);
    progress.changed.wait(guard, [&] { return progress.stop; });
    return 2;
  }));
  platform::setVirtualClock(true);
  uint32_t before = platform::nowMs();
  EXPECT_FALSE(thread.waitEnd(1000));
  EXPECT_EQ(platform::nowMs() - before, 1000u);
  // Switched back before the last waitEnd, which needs real time for the body to finish.
  platform::setVirtualClock(false);
  {
    std::lock_guard guard(progress.lock);
    progress.stop = true;
    // Needed because this body sleeps until notified, unlike the loops in the other tests, which
    // keep polling stop.
    progress.changed.notify_all();
  }
  EXPECT_TRUE(thread.waitEnd(patientMs));
  EXPECT_EQ(thread.exitCode(), 2);
}

TEST(EngineThread, DestroyingAParkedThreadReleasesIt) {
  Progress progress;
  {
    EngineThread thread;
    ASSERT_TRUE(thread.start([&] {
      while (!progress.stopped()) platform::currentEngineThread()->checkpoint();
      return 0;
    }));
    thread.suspend();
    ASSERT_TRUE(thread.waitParked(patientMs));
    // Declared after thread, so it is destroyed first and frees the lock before the destructor
    // joins. In the other order the body would block in stopped and the join would never return.
    // Progress lives outside the block because the body uses it until that join.
    std::lock_guard guard(progress.lock);
    progress.stop = true;
  }  // the destructor resumes the parked thread and joins it instead of waiting for ever
}

TEST(EngineThread, RestartsAfterItsBodyEnded) {
  EngineThread thread;
  ASSERT_TRUE(thread.start([] { return 1; }));
  EXPECT_TRUE(thread.waitEnd(patientMs));
  ASSERT_TRUE(thread.start([] { return 5; }));
  EXPECT_TRUE(thread.waitEnd(patientMs));
  // The code of the second run replaces the 1 left by the first.
  EXPECT_EQ(thread.exitCode(), 5);
}
