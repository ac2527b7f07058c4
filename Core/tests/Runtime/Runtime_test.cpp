#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <vector>

#include "Core/Runtime/Channel.h"
#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Serialized.h"
#include "Core/Runtime/Task.h"
#include "Core/Runtime/TaskContext.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

const TaskLocal<std::string> requestName;

template <class T>
void expectCancelled(const Task<T>& task) {
  try {
    task.get();
    FAIL() << "expected the task to end cancelled";
  } catch (const TessaryError& error) {
    EXPECT_EQ(error, TessaryError::cancelled());
  }
}

TEST(TaskContextTest, BoundValueFollowsSpawnedWorkAndIsRestoredAfterwards) {
  EXPECT_FALSE(requestName.get());
  std::optional<std::string> seenInGrandchild;
  requestName.withValue("outer", [&] {
    auto child = spawn([&] {
      EXPECT_EQ(requestName.get(), "outer");
      // A binding made inside the child is the child's own.
      requestName.withValue("inner", [&] { seenInGrandchild = spawn([] { return requestName.get(); }).get(); });
      return requestName.get();
    });
    EXPECT_EQ(child.get(), "outer");
    EXPECT_EQ(requestName.get(), "outer");
  });
  EXPECT_EQ(seenInGrandchild, "inner");
  EXPECT_FALSE(requestName.get());
}

TEST(TaskContextTest, BindingIsUndoneWhenTheBodyThrows) {
  EXPECT_THROW(requestName.withValue("x", [] { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_FALSE(requestName.get());
}

TEST(TaskTest, GetReturnsTheValueOrRethrows) {
  EXPECT_EQ(spawn([] { return 42; }).get(), 42);
  auto failing = spawn([] { throw TessaryError::notFound("doc_1"); });
  try {
    failing.get();
    FAIL();
  } catch (const TessaryError& error) {
    EXPECT_EQ(error.description(), "Not found: doc_1");
  }
}

TEST(TaskTest, ChildIsCancelledWithItsParentButSpawnedWorkIsNot) {
  auto blockForever = [] {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    waitCancellable(cv, lock, [] { return false; });
  };
  std::optional<Task<void>> child, unstructured;
  std::latch started(1);
  auto parent = spawn([&] {
    child = spawnChild(blockForever);
    unstructured = spawn(blockForever);
    started.count_down();
    blockForever();
  });
  started.wait();
  parent.cancel();
  expectCancelled(parent);
  expectCancelled(*child);
  EXPECT_FALSE(unstructured->isCancelled());
  unstructured->cancel();
  expectCancelled(*unstructured);
}

TEST(ThreadPoolTest, BlockedWorkNeverStarvesQueuedWork) {
  // More blocked tasks than any fixed pool would have threads.
  constexpr int kTasks = 64;
  std::latch allStarted(kTasks);
  std::latch release(1);
  std::vector<Task<void>> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.push_back(spawn([&] {
      allStarted.count_down();
      release.wait();
    }));
  }
  allStarted.wait();
  release.count_down();
  for (auto& task : tasks) task.get();
}

TEST(ChannelTest, DeliversInOrderThenEnds) {
  auto channel = Channel<int>::make();
  std::vector<ChannelTermination> terminations;
  channel->onTermination([&](ChannelTermination how) { terminations.push_back(how); });
  auto reader = spawn([channel] {
    std::vector<int> got;
    channel->forEach([&](int v) { got.push_back(v); });
    return got;
  });
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(channel->send(i));
  channel->finish();
  channel->finish();  // a second end changes nothing
  EXPECT_EQ(reader.get(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(channel->send(4));
  EXPECT_EQ(terminations, std::vector{ChannelTermination::finished});
}

TEST(ChannelTest, ErrorIsThrownOnceAfterTheBufferedValues) {
  auto channel = Channel<int>::make();
  channel->send(7);
  channel->finish(std::make_exception_ptr(TessaryError::unsupported("codec")));
  EXPECT_EQ(channel->next(), 7);
  EXPECT_THROW(channel->next(), TessaryError);
  EXPECT_EQ(channel->next(), std::nullopt);
}

TEST(ChannelTest, CancellingTheReaderWakesItAndStopsTheProducer) {
  auto channel = Channel<int>::make();
  std::atomic<bool> producerStopped = false;
  channel->onTermination([&](ChannelTermination how) {
    producerStopped = how == ChannelTermination::cancelled;
  });
  std::atomic<bool> reading = false;
  auto reader = spawn([&] {
    reading = true;
    return channel->next();
  });
  while (!reading) std::this_thread::yield();
  reader.cancel();
  expectCancelled(reader);
  EXPECT_TRUE(producerStopped);
  EXPECT_FALSE(channel->send(1));
}

TEST(ChannelTest, ConsumerCancelDropsBufferedValues) {
  auto channel = Channel<std::string>::make();
  channel->send("a");
  channel->cancel();
  EXPECT_EQ(channel->next(), std::nullopt);
  ChannelTermination seen = ChannelTermination::finished;
  channel->onTermination([&](ChannelTermination how) { seen = how; });  // late registration runs at once
  EXPECT_EQ(seen, ChannelTermination::cancelled);
}

TEST(ManualClockTest, SleepersWakeWhenTimeReachesTheirDeadline) {
  auto clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(100));
  auto sleeper = Clock::withClock(clock, [] {
    return spawn([] {
      // The override follows spawned work.
      Clock::current()->sleepFor(ClockKind::continuous, 90s);
      return Clock::current()->wallNow();
    });
  });
  ASSERT_TRUE(clock->waitForSleepers(1));
  clock->advance(89s);
  EXPECT_FALSE(sleeper.isDone());
  EXPECT_EQ(clock->sleeperCount(), 1u);
  clock->advance(1s);
  EXPECT_EQ(sleeper.get(), Date::fromReferenceSeconds(190));
  EXPECT_EQ(clock->sleeperCount(), 0u);
}

TEST(ManualClockTest, CancellationWakesASleeper) {
  auto clock = std::make_shared<ManualClock>();
  auto sleeper = spawn([clock] { clock->sleepFor(ClockKind::monotonic, 1h); });
  ASSERT_TRUE(clock->waitForSleepers(1));
  sleeper.cancel();
  expectCancelled(sleeper);
  EXPECT_EQ(clock->sleeperCount(), 0u);
}

TEST(SystemClockTest, CancellationWakesALongSleep) {
  auto sleeper = spawn([] { SystemClock().sleepFor(ClockKind::continuous, 1h); });
  sleeper.cancel();
  expectCancelled(sleeper);
}

TEST(SerializedTest, WaitUntilSeesChangesAndHonoursCancellation) {
  Serialized<int> counter(0);
  auto waiter = spawn([&] { return counter.waitUntil([](int v) { return v >= 2; }, [](int& v) { return v * 10; }); });
  counter.with([](int& v) { ++v; });
  counter.with([](int& v) { ++v; });
  EXPECT_EQ(waiter.get(), 20);

  auto stuck = spawn([&] { counter.waitUntil([](int v) { return v < 0; }, [](int&) {}); });
  stuck.cancel();
  expectCancelled(stuck);
}

}  // namespace
}  // namespace tessary
