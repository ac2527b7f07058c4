// Lease throughput of the resource scheduler: uncontended, passing through
// inside a covering lease, and with several threads competing for the lease.
#include <benchmark/benchmark.h>

#include <memory>

#include "Core/ResourceScheduler/ResourceScheduler.h"

namespace tessary {
namespace {

void BM_AcquireReleaseUncontended(benchmark::State& state) {
  auto scheduler = ResourceScheduler::create();
  for (auto _ : state) {
    auto lease = scheduler->acquireLease(ResourcePhase::retrieval);
    scheduler->releaseLease(lease);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcquireReleaseUncontended);

void BM_WithLeasePassThrough(benchmark::State& state) {
  auto scheduler = ResourceScheduler::create();
  scheduler->withLease(ResourcePhase::dictation, [&](const ResourceScheduler::Lease&) {
    for (auto _ : state) {
      benchmark::DoNotOptimize(scheduler->withLease(
          ResourcePhase::answering, [](const ResourceScheduler::Lease& l) { return l.phase; }));
    }
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WithLeasePassThrough);

std::shared_ptr<ResourceScheduler> contendedScheduler;

void BM_AcquireReleaseContended(benchmark::State& state) {
  if (state.thread_index() == 0) contendedScheduler = ResourceScheduler::create();
  // Every phase except indexing, so no holder is asked to yield.
  constexpr ResourcePhase kPhases[] = {ResourcePhase::capture, ResourcePhase::retrieval,
                                       ResourcePhase::answering, ResourcePhase::dictation};
  ResourcePhase phase = kPhases[state.thread_index() % 4];
  for (auto _ : state) {
    auto lease = contendedScheduler->acquireLease(phase);
    contendedScheduler->releaseLease(lease);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) contendedScheduler.reset();
}
BENCHMARK(BM_AcquireReleaseContended)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace tessary
