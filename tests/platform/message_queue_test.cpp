/*
 * Tests the queue that carries messages to one receiving thread, either posted without waiting or
 * sent with a wait for the reply. A receiver normally binds itself, takes messages in a loop and
 * answers the sent ones; the tests also cover senders whose answer is the fallback value. The wake
 * hook and its counter are shared by the whole file, so a test that uses them resets the count
 * before installing the hook.
 */
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/clock.h"

using platform::Message;
using platform::MessageQueue;

namespace {

// Long enough never to run out on a loaded machine; the waits end as soon as a message comes.
constexpr uint32_t patientMs = 60000;

// Lets a test learn, through the wake hook, that an item has been queued.
std::mutex hookLock;
std::condition_variable hookCalled;
// Guarded by hookLock while other threads may call the hook.
int hookCount = 0;
void countWake() {
  std::lock_guard guard(hookLock);
  ++hookCount;
  hookCalled.notify_all();
}
// The count is checked under the lock before sleeping, so a wake that came before this call is not
// missed.
void waitForWakes(int count) {
  std::unique_lock guard(hookLock);
  hookCalled.wait(guard, [&] { return hookCount >= count; });
}

}  // namespace

TEST(MessageQueue, PostedMessagesArriveInOrderOnTheReceiver) {
  MessageQueue queue;
  std::vector<uint32_t> ids;
  std::vector<intptr_t> params;
  std::thread receiver([&] {
    queue.bindReceiver();
    while (ids.size() < 3) {
      // An empty result means no message this time, so the loop tries again. The vectors belong to
      // the receiver until the join and are read after it.
      if (auto m = queue.take(patientMs)) {
        ids.push_back(m->id);
        params.push_back(m->lparam);
      }
    }
  });
  queue.post({32770, 1, 10});
  queue.post({32771, 2, 20});
  queue.post({32772, 3, -30});
  receiver.join();
  EXPECT_EQ(ids, (std::vector<uint32_t>{32770, 32771, 32772}));
  EXPECT_EQ(params, (std::vector<intptr_t>{10, 20, -30}));
}

TEST(MessageQueue, SendWaitsForTheReceiversReply) {
  MessageQueue queue;
  std::thread receiver([&] {
    queue.bindReceiver();
    for (;;) {
      auto m = queue.take(patientMs);
      if (!m) continue;
      if (m->id == 99) return;
      // The formula uses both parameters: 21 * 2 + 0 = 42 and -5 * 2 + 1 = -9.
      queue.reply(m->lparam * 2 + static_cast<intptr_t>(m->wparam));
    }
  });
  EXPECT_EQ(queue.send({7, 0, 21}), 42);
  EXPECT_EQ(queue.send({7, 1, -5}), -9);
  // Posted rather than sent, because the receiver returns on 99 without replying.
  queue.post({99, 0, 0});
  receiver.join();
}

TEST(MessageQueue, SendFromTheReceivingThreadAnswersTheFallbackAtOnce) {
  MessageQueue queue;
  queue.bindReceiver();
  // Waiting here would never end, since the thread that should reply is the one that waits.
  EXPECT_EQ(queue.send({1, 0, 0}, -5), -5);
  EXPECT_FALSE(queue.take(0)) << "the message is not queued for later either";
}

TEST(MessageQueue, SentMessageLeftUnansweredGetsItsFallbackAtTheNextTake) {
  MessageQueue queue;
  std::thread receiver([&] {
    queue.bindReceiver();
    while (!queue.take(patientMs)) {
    }
    queue.take(0);  // no reply: this take answers for it
  });
  EXPECT_EQ(queue.send({5, 0, 0}, 77), 77);
  receiver.join();
}

TEST(MessageQueue, CloseReleasesSendersAndDropsLaterMessages) {
  MessageQueue queue;
  hookCount = 0;
  queue.setWakeHook(countWake);
  intptr_t result = 0;
  std::thread sender([&] { result = queue.send({3, 0, 0}, 13); });
  waitForWakes(1);  // the message is queued and its sender waits
  queue.close();
  sender.join();
  EXPECT_EQ(result, 13);
  EXPECT_EQ(queue.send({3, 0, 0}, 14), 14);
  queue.post({4, 0, 0});
  EXPECT_FALSE(queue.take(0));
  queue.open();
  queue.post({4, 0, 0});
  EXPECT_TRUE(queue.take(0));
}

TEST(MessageQueue, WakeEndsAWaitingTakeWithoutAMessage) {
  MessageQueue queue;
  hookCount = 0;
  queue.setWakeHook(countWake);
  // Starts with a value, so the empty result checked below must come from take.
  std::optional<Message> got = Message{};
  std::thread receiver([&] { got = queue.take(patientMs); });
  // Nothing orders this call against the take. A wake that comes first must still end the later
  // take.
  queue.wake();
  receiver.join();
  EXPECT_FALSE(got);
  EXPECT_EQ(hookCount, 1);
}

TEST(MessageQueue, TakeWaitsItsTimeOnTheVirtualClock) {
  platform::setVirtualClock(true);
  MessageQueue queue;
  uint32_t before = platform::nowMs();
  EXPECT_FALSE(queue.take(250));
  // Equality is possible because the virtual clock advances by the wait itself, whereas a real
  // wait may run over.
  EXPECT_EQ(platform::nowMs() - before, 250u);
  // The clock mode is not tied to this test's objects, so it is switched back for the tests that
  // wait in real time.
  platform::setVirtualClock(false);
}
