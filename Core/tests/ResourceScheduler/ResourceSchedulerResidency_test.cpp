#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "SchedulerTestSupport.h"

namespace tessary::scheduler_test {
namespace {

using Phase = ResourcePhase;
using Role = ResourceRole;

class IdleEvictionTest : public SchedulerTest {
 protected:
  void SetUp() override {
    add(Role::embedding, "embedder");
    scheduler->noteLoaded(Role::embedding);
    scheduler->releaseLease(scheduler->acquireLease(Phase::indexing));
    ASSERT_EQ(scheduler->pendingIdleEvictions(), ResourceRoleSet{Role::embedding});
    ASSERT_TRUE(clock->waitForSleepers(1));
  }
};

TEST_F(IdleEvictionTest, TimerEvictsAfterTheIdleTimeout) {
  clock->advance(89s);
  EXPECT_EQ(scheduler->residentRoles(), ResourceRoleSet{Role::embedding});
  clock->advance(1s);
  ASSERT_TRUE(unloads.waitForCount(1));
  EXPECT_TRUE(eventually([&] { return scheduler->residentRoles().empty(); }));
  EXPECT_EQ(scheduler->evictionCount(), 1);
  EXPECT_TRUE(scheduler->pendingIdleEvictions().empty());
}

TEST_F(IdleEvictionTest, LeaseNeedingTheRoleGrantedBeforeThenCancelsTheTimer) {
  for (Phase phase : {Phase::indexing, Phase::retrieval}) {
    Lease lease = scheduler->acquireLease(phase);
    EXPECT_TRUE(scheduler->pendingIdleEvictions().empty());
    ASSERT_TRUE(eventually([&] { return clock->sleeperCount() == 0; }));
    clock->advance(90s);
    EXPECT_EQ(scheduler->residentRoles(), ResourceRoleSet{Role::embedding});
    // Its release starts a fresh timer for the next round.
    scheduler->releaseLease(lease);
    ASSERT_TRUE(clock->waitForSleepers(1));
  }
  EXPECT_EQ(scheduler->evictionCount(), 0);
  EXPECT_TRUE(unloads.names().empty());
}

TEST_F(IdleEvictionTest, NoteLoadedCancelsThePendingTimer) {
  scheduler->noteLoaded(Role::embedding);
  EXPECT_TRUE(scheduler->pendingIdleEvictions().empty());
  ASSERT_TRUE(eventually([&] { return clock->sleeperCount() == 0; }));
}

TEST_F(SchedulerTest, ReleaseStartsTimersOnlyForResidentRolesTheNextHolderDoesNotNeed) {
  // Nothing resident: no timer.
  scheduler->releaseLease(scheduler->acquireLease(Phase::dictation));
  EXPECT_TRUE(scheduler->pendingIdleEvictions().empty());

  for (Role role : {Role::asr, Role::generation, Role::embedding}) scheduler->noteLoaded(role);
  Lease dictation = scheduler->acquireLease(Phase::dictation);
  auto answering = queuedRequest(Phase::answering);
  scheduler->releaseLease(dictation);
  // Answering keeps generation; embedding was not dictation's.
  EXPECT_EQ(scheduler->pendingIdleEvictions(), ResourceRoleSet{Role::asr});
  scheduler->releaseLease(answering.get());
  EXPECT_EQ(scheduler->pendingIdleEvictions(), (ResourceRoleSet{Role::asr, Role::generation}));
}

TEST_F(SchedulerTest, TimerEndingWhileANeedingLeaseIsCurrentEvictsNothing) {
  add(Role::embedding, "embedder");
  scheduler->noteLoaded(Role::embedding);
  Lease retrieval = scheduler->acquireLease(Phase::retrieval);
  scheduler->evictIfIdle(Role::embedding);
  EXPECT_EQ(scheduler->residentRoles(), ResourceRoleSet{Role::embedding});
  EXPECT_TRUE(scheduler->pendingIdleEvictions().empty());
  EXPECT_EQ(clock->sleeperCount(), 0u);

  scheduler->releaseLease(retrieval);
  Lease answering = scheduler->acquireLease(Phase::answering);
  scheduler->evictIfIdle(Role::embedding);
  EXPECT_TRUE(scheduler->residentRoles().empty());
  EXPECT_EQ(unloads.names(), std::vector<std::string>{"embedder"});
  scheduler->releaseLease(answering);
}

TEST_F(SchedulerTest, MemoryPressureKeepsOnlyTheCurrentLeasesRoles) {
  loadEveryRole();
  Lease dictation = scheduler->acquireLease(Phase::dictation);
  scheduler->simulateMemoryPressure();
  EXPECT_EQ(unloads.names(), std::vector<std::string>{"embedding"});
  EXPECT_EQ(scheduler->residentRoles(), roles(Phase::dictation));
  scheduler->releaseLease(dictation);

  scheduler->simulateMemoryPressure();
  EXPECT_TRUE(scheduler->residentRoles().empty());
  EXPECT_EQ(scheduler->evictionCount(), 5);
  EXPECT_EQ(unloads.names().size(), 5u);
}

TEST_F(SchedulerTest, EvictAllIgnoresTheCurrentLease) {
  loadEveryRole();
  Lease dictation = scheduler->acquireLease(Phase::dictation);
  scheduler->evictAll();
  EXPECT_TRUE(scheduler->residentRoles().empty());
  EXPECT_EQ(scheduler->evictionCount(), 5);
  EXPECT_EQ(scheduler->leaseInForce(), dictation);
  scheduler->releaseLease(dictation);
}

TEST_F(SchedulerTest, EvictUnloadsInRegistrationOrderAndCountsOncePerRole) {
  add(Role::asr, "nemotron+unified");
  add(Role::generation, "gemma");
  add(Role::asr, "gemma-audio");
  for (Role role : {Role::asr, Role::reranking}) scheduler->noteLoaded(role);

  scheduler->evict(Role::asr);
  EXPECT_EQ(unloads.names(), (std::vector<std::string>{"nemotron+unified", "gemma-audio"}));
  EXPECT_EQ(scheduler->evictionCount(), 1);

  // Nothing registered for reranking: bookkeeping only.
  scheduler->evict(Role::reranking);
  EXPECT_EQ(scheduler->evictionCount(), 2);
  EXPECT_EQ(unloads.names().size(), 2u);

  // Not resident: nothing happens.
  scheduler->evict(Role::asr);
  scheduler->evict(Role::generation);
  EXPECT_EQ(scheduler->evictionCount(), 2);
  EXPECT_EQ(unloads.names().size(), 2u);
}

TEST_F(SchedulerTest, UnloadRunsWithTheSchedulerFreeAndUnaffectedByCancellation) {
  Gate gate;
  add(Role::generation, "gemma", &gate);
  add(Role::generation, "second");
  scheduler->noteLoaded(Role::generation);
  auto eviction = spawn([s = scheduler] { s->evict(Role::generation); });
  ASSERT_TRUE(gate.waitForArrival());

  // The role left residency first, and other requests are served meanwhile.
  EXPECT_TRUE(scheduler->residentRoles().empty());
  EXPECT_EQ(scheduler->evictionCount(), 1);
  scheduler->releaseLease(scheduler->acquireLease(Phase::answering));

  eviction.cancel();
  gate.open();
  eviction.get();
  EXPECT_EQ(unloads.names(), (std::vector<std::string>{"gemma", "second"}));
  EXPECT_FALSE(unloads.sawCancellation());
}

TEST_F(SchedulerTest, ResetClearsStateResumesWaitersAndSetsTheNextTimeout) {
  add(Role::embedding, "embedder");
  scheduler->noteLoaded(Role::embedding);
  scheduler->noteLoaded(Role::asr);
  scheduler->releaseLease(scheduler->acquireLease(Phase::indexing));
  ASSERT_TRUE(clock->waitForSleepers(1));
  Lease held = scheduler->acquireLease(Phase::indexing);
  auto first = queuedRequest(Phase::answering);
  auto second = queuedRequest(Phase::capture);
  scheduler->evict(Role::asr);

  scheduler->resetForTesting();
  EXPECT_EQ(scheduler->idleTimeout(), ResourceScheduler::kDefaultIdleTimeout);
  EXPECT_TRUE(scheduler->residentRoles().empty());
  EXPECT_TRUE(scheduler->pendingIdleEvictions().empty());
  EXPECT_EQ(scheduler->evictionCount(), 0);
  EXPECT_EQ(scheduler->preemptionCount(), 0);
  EXPECT_EQ(scheduler->leaseInForce(), std::nullopt);
  EXPECT_TRUE(scheduler->queuedPhases().empty());
  // Every queued requester goes on, with a lease whose release changes nothing.
  Lease resumed = first.get();
  second.get();
  scheduler->releaseLease(held);
  scheduler->releaseLease(resumed);
  EXPECT_EQ(scheduler->leaseInForce(), std::nullopt);
  EXPECT_TRUE(unloads.names().empty());  // reset unloads nothing

  // The registrations are gone.
  scheduler->noteLoaded(Role::embedding);
  scheduler->evict(Role::embedding);
  EXPECT_TRUE(unloads.names().empty());

  scheduler->resetForTesting(1s);
  EXPECT_EQ(scheduler->idleTimeout(), std::chrono::nanoseconds(1s));
  // The first timer was cancelled but may still count as a sleeper; the wait
  // below must see the new one, or the advance can come before it starts.
  ASSERT_TRUE(eventually([&] { return clock->sleeperCount() == 0; }));
  add(Role::embedding, "embedder");
  scheduler->noteLoaded(Role::embedding);
  scheduler->releaseLease(scheduler->acquireLease(Phase::retrieval));
  ASSERT_TRUE(clock->waitForSleepers(1));
  clock->advance(1s);
  ASSERT_TRUE(unloads.waitForCount(1));
}

TEST_F(SchedulerTest, MemoryPressureEventsReachTheSchedulerFromOneMonitor) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessary-scheduler-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path dir = pattern;
  std::ofstream(dir / "meminfo") << "MemTotal: 1000000 kB\nMemAvailable: 20000 kB\n";

  ResourceScheduler::Options options;
  options.memoryPressure.usePressureStallTriggers = false;
  options.memoryPressure.meminfoPath = dir / "meminfo";
  options.memoryPressure.pollInterval = 1h;
  auto monitored = ResourceScheduler::create(options);
  monitored->registerResource(std::make_shared<FakeResource>(Role::embedding, "embedder", unloads));
  monitored->noteLoaded(Role::embedding);

  monitored->startMemoryPressureMonitoring();
  const MemoryPressureMonitor* source = monitored->memoryPressureSource();
  ASSERT_NE(source, nullptr);
  monitored->startMemoryPressureMonitoring();
  EXPECT_EQ(monitored->memoryPressureSource(), source);

  ASSERT_TRUE(unloads.waitForCount(1));
  EXPECT_TRUE(eventually([&] { return monitored->residentRoles().empty(); }));
  monitored->resetForTesting();
  EXPECT_EQ(monitored->memoryPressureSource(), source);  // reset keeps the source
  monitored.reset();
  std::filesystem::remove_all(dir);
}

TEST(ResourceSchedulerSharedTest, OneInstanceForTheProcess) {
  EXPECT_EQ(&ResourceScheduler::shared(), &ResourceScheduler::shared());
  EXPECT_EQ(ResourceScheduler::shared().idleTimeout(), std::chrono::nanoseconds(90s));
}

}  // namespace
}  // namespace tessary::scheduler_test
