/*
 * Checks that a named lock has one holder at a time, that a later start can ask the holder to
 * raise its window, and how names turn into files. Holder and latecomer are objects in the same
 * process, told apart by construction order, and the lock files go into the folder given to the
 * constructor.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/game_fixture.h"

namespace fs = std::filesystem;
using platform::InstanceLock;

TEST(InstanceLock, OnlyTheFirstHolderOfANameGetsIt) {
  GameFixture run;
  {
    InstanceLock first("Quillon2", run.dir());
    EXPECT_TRUE(first.acquired());
    // Both objects live in one process, so a kind of lock that a process may take twice would fail
    // here.
    InstanceLock second("Quillon2", run.dir());
    EXPECT_FALSE(second.acquired());
    InstanceLock other("Other", run.dir());
    EXPECT_TRUE(other.acquired());
  }
  InstanceLock again("Quillon2", run.dir());
  EXPECT_TRUE(again.acquired()) << "the lock ends with its holder";
}

TEST(InstanceLock, SecondStartAsksTheFirstToRaiseItsWindow) {
  GameFixture run;
  InstanceLock first("Quillon2", run.dir());
  // Atomic because the callback may run on another thread while this one waits in askFirstToRaise.
  std::atomic<int> raised{0};
  first.listen([&] { ++raised; });
  InstanceLock second("Quillon2", run.dir());
  ASSERT_FALSE(second.acquired());
  EXPECT_TRUE(second.askFirstToRaise());
  EXPECT_TRUE(second.askFirstToRaise());
  EXPECT_EQ(raised.load(), 2) << "each answer comes after the raise";

  InstanceLock quiet("Quiet", run.dir());
  InstanceLock asker("Quiet", run.dir());
  EXPECT_FALSE(asker.askFirstToRaise()) << "a first instance that does not listen gives no answer";
}

TEST(InstanceLock, NamesBecomeFileNamesInsideTheRuntimeFolder) {
  GameFixture run;
  fs::path folder = run.dir() / "rt";
  fs::create_directories(folder);
  // Names that differ only in bytes a file name cannot hold must still be different locks.
  InstanceLock a("../x/y", folder.string());
  InstanceLock b("..\\x\\y", folder.string());
  InstanceLock c(sjis("ゲーム"), folder.string());
  InstanceLock d(sjis("ゲーヌ"), folder.string());
  // Longer than the 255 bytes Linux file systems commonly allow for a file name, and than the
  // roughly 108 bytes of a Unix socket path, so the name cannot be used as it stands.
  const std::string longName(300, 'n');
  InstanceLock e(longName, folder.string());
  for (InstanceLock* lock : {&a, &b, &c, &d, &e}) EXPECT_TRUE(lock->acquired());
  // This is where "../x/y" would lead if it were joined to the rt folder unchanged.
  EXPECT_FALSE(fs::exists(run.dir() / "x"));
  for (const auto& entry : fs::directory_iterator(run.dir()))
    EXPECT_EQ(entry.path().filename(), "rt") << "nothing is made beside the runtime folder";

  std::atomic<int> raised{0};
  e.listen([&] { ++raised; });
  InstanceLock later(longName, folder.string());
  EXPECT_TRUE(later.askFirstToRaise()) << "a long name still fits the socket path";
  EXPECT_EQ(raised.load(), 1);
}
