#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "SchedulerTestSupport.h"

namespace tessary::scheduler_test {
namespace {

using Phase = ResourcePhase;
using ::testing::HasSubstr;

TEST(ResourcePhaseTest, RolesPriorityAndPreemption) {
  using enum ResourceRole;
  struct Row {
    Phase phase;
    std::string_view raw;
    ResourceRoleSet roles;
    int priority;
    bool preemptible;
  };
  const Row rows[] = {
      {Phase::capture, "capture", {asr, diarization}, 3, false},
      {Phase::indexing, "indexing", {embedding}, 0, true},
      {Phase::retrieval, "retrieval", {embedding}, 1, false},
      {Phase::answering, "answering", {generation, reranking}, 2, false},
      {Phase::dictation, "dictation", {asr, diarization, generation, reranking}, 3, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(rawValue(row.phase), row.raw);
    EXPECT_EQ(resourcePhaseFromRawValue(row.raw), row.phase);
    EXPECT_EQ(roles(row.phase), row.roles) << row.raw;
    EXPECT_EQ(priority(row.phase), row.priority) << row.raw;
    EXPECT_EQ(isPreemptible(row.phase), row.preemptible) << row.raw;
  }
  for (ResourceRole role : kAllResourceRoles) EXPECT_EQ(resourceRoleFromRawValue(rawValue(role)), role);
  EXPECT_EQ(resourcePhaseFromRawValue("Capture"), std::nullopt);
  EXPECT_EQ(resourceRoleFromRawValue(""), std::nullopt);
}

// Inside a lease of `outer`, a request for `inner` either passes through
// (covered roles) or fails at once: it could only be granted after the
// caller's own lease ends.
struct NestingCase {
  Phase outer;
  Phase inner;
  bool passes;
};

class LeaseNestingTest : public SchedulerTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(LeaseNestingTest, PassesThroughWhenCoveredAndFailsAtOnceOtherwise) {
  const NestingCase& c = GetParam();
  scheduler->withLease(c.outer, [&](const Lease& outer) {
    EXPECT_EQ(ResourceScheduler::currentLease(), outer);
    if (c.passes) {
      Lease viaWithLease = scheduler->withLease(c.inner, [](const Lease& inner) { return inner; });
      Lease viaAcquire = scheduler->acquireLease(c.inner);
      for (const Lease& inner : {viaWithLease, viaAcquire}) {
        EXPECT_EQ(inner.id, outer.id);
        EXPECT_EQ(inner.phase, c.inner);
        EXPECT_TRUE(inner.isReentrant);
      }
      scheduler->releaseLease(viaAcquire);
      // The re-entrant release changed nothing.
      EXPECT_EQ(scheduler->leaseInForce(), outer);
    } else {
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          if (attempt == 0) {
            scheduler->acquireLease(c.inner);
          } else {
            scheduler->withLease(c.inner, [](const Lease&) { ADD_FAILURE() << "body must not run"; });
          }
          ADD_FAILURE() << "expected the request to fail";
        } catch (const TessaryError& error) {
          EXPECT_EQ(error.kind(), TessaryError::Case::invalidInput);
          EXPECT_THAT(error.message(), HasSubstr("\"" + std::string(rawValue(c.inner)) + "\""));
          EXPECT_THAT(error.message(), HasSubstr("\"" + std::string(rawValue(c.outer)) + "\""));
        }
      }
      EXPECT_EQ(scheduler->leaseInForce(), outer);
    }
    EXPECT_TRUE(scheduler->queuedPhases().empty());
    EXPECT_EQ(scheduler->preemptionCount(), 0);
  });
  EXPECT_EQ(scheduler->leaseInForce(), std::nullopt);
  EXPECT_EQ(ResourceScheduler::currentLease(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaseNestingTest,
                         ::testing::Values(NestingCase{Phase::dictation, Phase::answering, true},
                                           NestingCase{Phase::indexing, Phase::retrieval, true},
                                           NestingCase{Phase::retrieval, Phase::indexing, true},
                                           NestingCase{Phase::capture, Phase::capture, true},
                                           NestingCase{Phase::capture, Phase::dictation, false},
                                           NestingCase{Phase::answering, Phase::retrieval, false},
                                           // The refused request does not ask the holder to yield either.
                                           NestingCase{Phase::indexing, Phase::answering, false}),
                         [](const ::testing::TestParamInfo<NestingCase>& info) {
                           return std::string(rawValue(info.param.outer)) + "_" +
                                  std::string(rawValue(info.param.inner));
                         });

TEST_F(SchedulerTest, OwnershipBindsTheLeaseForSpawnedWorkToo) {
  Lease lease = scheduler->acquireLease(Phase::indexing);
  Lease inner = ResourceScheduler::withOwnership(
      lease, [&] { return spawn([&] { return scheduler->acquireLease(Phase::retrieval); }).get(); });
  EXPECT_TRUE(inner.isReentrant);
  EXPECT_EQ(inner.id, lease.id);
  EXPECT_EQ(ResourceScheduler::currentLease(), std::nullopt);
  scheduler->releaseLease(lease);
  EXPECT_EQ(scheduler->leaseInForce(), std::nullopt);
}

TEST_F(SchedulerTest, IndexingHolderIsAskedToYieldAndTheQueueIsServedByPriority) {
  Lease indexing = scheduler->acquireLease(Phase::indexing);
  Lease reentrant{indexing.id, Phase::retrieval, true};
  EXPECT_FALSE(scheduler->shouldYield(indexing));
  EXPECT_FALSE(scheduler->shouldYield(reentrant));

  auto retrieval = queuedRequest(Phase::retrieval);
  auto answering = queuedRequest(Phase::answering);
  auto dictation = queuedRequest(Phase::dictation);
  EXPECT_EQ(scheduler->queuedPhases(), (std::vector{Phase::dictation, Phase::answering, Phase::retrieval}));
  EXPECT_TRUE(scheduler->isYieldRequested());
  EXPECT_EQ(scheduler->preemptionCount(), 3);
  EXPECT_TRUE(scheduler->shouldYield(indexing));
  EXPECT_TRUE(scheduler->shouldYield(reentrant));

  scheduler->releaseLease(indexing);
  Lease granted = dictation.get();
  EXPECT_EQ(scheduler->leaseInForce(), granted);
  EXPECT_FALSE(granted.isReentrant);
  EXPECT_FALSE(scheduler->isYieldRequested());
  EXPECT_FALSE(scheduler->shouldYield(indexing));
  EXPECT_FALSE(scheduler->shouldYield(granted));
  scheduler->releaseLease(indexing);  // a second release is harmless
  EXPECT_EQ(scheduler->leaseInForce(), granted);

  scheduler->releaseLease(granted);
  Lease second = answering.get();
  EXPECT_EQ(second.phase, Phase::answering);
  scheduler->releaseLease(second);
  scheduler->releaseLease(retrieval.get());
  EXPECT_EQ(scheduler->leaseInForce(), std::nullopt);
  EXPECT_FALSE(scheduler->shouldYield(reentrant));
  EXPECT_EQ(scheduler->preemptionCount(), 3);
}

TEST_F(SchedulerTest, EqualPrioritiesKeepArrivalOrder) {
  Lease held = scheduler->acquireLease(Phase::answering);
  auto firstCapture = queuedRequest(Phase::capture);
  auto dictation = queuedRequest(Phase::dictation);
  auto secondCapture = queuedRequest(Phase::capture);
  EXPECT_EQ(scheduler->queuedPhases(), (std::vector{Phase::capture, Phase::dictation, Phase::capture}));
  EXPECT_FALSE(scheduler->isYieldRequested());

  scheduler->releaseLease(held);
  Lease first = firstCapture.get();
  EXPECT_EQ(scheduler->queuedPhases(), (std::vector{Phase::dictation, Phase::capture}));
  EXPECT_FALSE(secondCapture.isDone());
  scheduler->releaseLease(first);
  scheduler->releaseLease(dictation.get());
  scheduler->releaseLease(secondCapture.get());
}

TEST_F(SchedulerTest, NoYieldRequestUnlessAnotherPhaseWaitsBehindIndexing) {
  struct Case {
    Phase held;
    Phase requested;
  };
  for (Case c : {Case{Phase::indexing, Phase::indexing}, Case{Phase::capture, Phase::dictation}}) {
    Lease held = scheduler->acquireLease(c.held);
    auto waiting = queuedRequest(c.requested);
    EXPECT_FALSE(scheduler->isYieldRequested());
    EXPECT_FALSE(scheduler->shouldYield(held));
    EXPECT_EQ(scheduler->preemptionCount(), 0);
    scheduler->releaseLease(held);
    scheduler->releaseLease(waiting.get());
  }
}

TEST_F(SchedulerTest, SeizeDisplacesTheHolderAndEvictsWhatNeitherNeeds) {
  add(ResourceRole::embedding, "embedder");
  add(ResourceRole::generation, "gemma");
  add(ResourceRole::asr, "asr");
  for (ResourceRole role : {ResourceRole::embedding, ResourceRole::generation, ResourceRole::asr}) {
    scheduler->noteLoaded(role);
  }
  Lease indexing = scheduler->acquireLease(Phase::indexing);
  auto answering = queuedRequest(Phase::answering);
  EXPECT_EQ(scheduler->preemptionCount(), 1);

  Lease seized = scheduler->seizeLease(Phase::capture);
  EXPECT_EQ(scheduler->leaseInForce(), seized);
  EXPECT_EQ(scheduler->displacedLeaseIDs(), std::set<std::string>{indexing.id});
  EXPECT_TRUE(scheduler->shouldYield(indexing));
  EXPECT_FALSE(scheduler->shouldYield(seized));
  EXPECT_FALSE(scheduler->isYieldRequested());
  EXPECT_EQ(scheduler->preemptionCount(), 2);
  // The displaced holder keeps embedding until it releases; capture keeps asr.
  EXPECT_EQ(unloads.names(), std::vector<std::string>{"gemma"});
  EXPECT_EQ(scheduler->residentRoles(), (ResourceRoleSet{ResourceRole::asr, ResourceRole::embedding}));
  EXPECT_EQ(scheduler->queuedPhases(), std::vector{Phase::answering});

  // The displaced release evicts embedding at once and grants nothing.
  scheduler->releaseLease(indexing);
  ASSERT_TRUE(unloads.waitForCount(2));
  EXPECT_EQ(unloads.names().back(), "embedder");
  EXPECT_TRUE(scheduler->displacedLeaseIDs().empty());
  EXPECT_FALSE(scheduler->shouldYield(indexing));
  EXPECT_EQ(scheduler->leaseInForce(), seized);
  EXPECT_EQ(scheduler->queuedPhases(), std::vector{Phase::answering});
  EXPECT_EQ(scheduler->evictionCount(), 2);

  scheduler->releaseLease(seized);
  scheduler->releaseLease(answering.get());
}

TEST_F(SchedulerTest, DisplacedReleaseSparesRolesTheSeizerNeeds) {
  add(ResourceRole::embedding, "embedder");
  scheduler->noteLoaded(ResourceRole::embedding);
  Lease indexing = scheduler->acquireLease(Phase::indexing);
  Lease seized = scheduler->seizeLease(Phase::retrieval);
  scheduler->releaseLease(indexing);
  EXPECT_TRUE(scheduler->displacedLeaseIDs().empty());
  EXPECT_EQ(scheduler->residentRoles(), ResourceRoleSet{ResourceRole::embedding});
  EXPECT_EQ(scheduler->evictionCount(), 0);
  scheduler->releaseLease(seized);
}

TEST_F(SchedulerTest, SeizeWithNothingCurrentDisplacesNothing) {
  Lease seized = scheduler->seizeLease(Phase::answering);
  EXPECT_EQ(scheduler->leaseInForce(), seized);
  EXPECT_TRUE(scheduler->displacedLeaseIDs().empty());
  EXPECT_EQ(scheduler->preemptionCount(), 0);
  scheduler->releaseLease(seized);
  EXPECT_EQ(scheduler->leaseInForce(), std::nullopt);
}

TEST_F(SchedulerTest, WithLeaseReleasesBeforeTheResultOrFailureReachesTheCaller) {
  Lease seen = scheduler->withLease(Phase::answering, [&](const Lease& lease) {
    EXPECT_EQ(scheduler->leaseInForce(), lease);
    EXPECT_EQ(ResourceScheduler::currentLease(), lease);
    return lease;
  });
  EXPECT_EQ(seen.phase, Phase::answering);
  EXPECT_FALSE(seen.isReentrant);
  EXPECT_EQ(scheduler->leaseInForce(), std::nullopt);

  // A failing body: the request queued behind it is granted before the
  // caller sees the error.
  Lease held = scheduler->acquireLease(Phase::answering);
  auto failing = spawn([s = scheduler]() -> std::optional<Lease> {
    try {
      s->withLease(Phase::dictation, [](const Lease&) { throw std::runtime_error("body failed"); });
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "body failed");
      EXPECT_EQ(ResourceScheduler::currentLease(), std::nullopt);
      return s->leaseInForce();
    }
    ADD_FAILURE() << "expected the body's error";
    return std::nullopt;
  });
  ASSERT_TRUE(eventually([&] { return scheduler->queuedPhases().size() == 1; }));
  auto capture = queuedRequest(Phase::capture);
  scheduler->releaseLease(held);
  std::optional<Lease> holderSeenByCaller = failing.get();
  Lease captureLease = capture.get();
  EXPECT_EQ(holderSeenByCaller, captureLease);
  scheduler->releaseLease(captureLease);
}

TEST_F(SchedulerTest, CancelledWaiterLeavesTheQueueAndThrowsCancelled) {
  Lease indexing = scheduler->acquireLease(Phase::indexing);
  auto capture = queuedRequest(Phase::capture);
  auto answering = queuedRequest(Phase::answering);
  auto retrieval = queuedRequest(Phase::retrieval);
  answering.cancel();
  try {
    answering.get();
    FAIL() << "expected the cancelled request to fail";
  } catch (const TessaryError& error) {
    EXPECT_TRUE(error.isCancelled());
  }
  EXPECT_EQ(scheduler->queuedPhases(), (std::vector{Phase::capture, Phase::retrieval}));
  EXPECT_EQ(scheduler->preemptionCount(), 3);
  EXPECT_TRUE(scheduler->isYieldRequested());

  scheduler->releaseLease(indexing);
  scheduler->releaseLease(capture.get());
  Lease last = retrieval.get();
  EXPECT_EQ(scheduler->leaseInForce(), last);
  scheduler->releaseLease(last);
  EXPECT_EQ(scheduler->leaseInForce(), std::nullopt);
}

TEST_F(SchedulerTest, BoundLeaseThatIsNoLongerCurrentQueuesNormally) {
  // A released lease and a displaced one: neither blocks its own holder.
  Lease released = scheduler->acquireLease(Phase::indexing);
  scheduler->releaseLease(released);
  Lease displaced = scheduler->acquireLease(Phase::indexing);
  Lease seized = scheduler->seizeLease(Phase::answering);

  for (const Lease& bound : {released, displaced}) {
    auto request = spawn([&] {
      return ResourceScheduler::withOwnership(bound, [&] { return scheduler->acquireLease(Phase::capture); });
    });
    ASSERT_TRUE(eventually([&] { return scheduler->queuedPhases() == std::vector{Phase::capture}; }));
    Lease holder = *scheduler->leaseInForce();
    scheduler->releaseLease(holder);
    Lease granted = request.get();
    EXPECT_EQ(scheduler->leaseInForce(), granted);
    scheduler->releaseLease(granted);
    scheduler->acquireLease(Phase::answering);  // something current for the next round
  }
  scheduler->releaseLease(*scheduler->leaseInForce());
  scheduler->releaseLease(displaced);
}

}  // namespace
}  // namespace tessary::scheduler_test
