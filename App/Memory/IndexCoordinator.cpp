#include "App/Memory/IndexCoordinator.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "App/Memory/DocRepIndexer.h"
#include "App/Memory/MemoryIndexer.h"
#include "App/Memory/PendingIndex.h"
#include "Core/Log/Log.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

constexpr const char* kErasedReason = "Your data was deleted while this was being indexed.";

std::mutex& observerMutex() {
  static std::mutex m;
  return m;
}

IndexCoordinator::FailureObserver& observer() {
  static IndexCoordinator::FailureObserver o;
  return o;
}

}  // namespace

IndexCoordinator::IndexCoordinator(IndexingContext context, ErasureGeneration erasure, ResourceScheduler* scheduler)
    : context_(context), erasure_(std::move(erasure)), scheduler_(scheduler ? *scheduler : ResourceScheduler::shared()) {}

void IndexCoordinator::setFailureObserver(FailureObserver o) {
  std::lock_guard lock(observerMutex());
  observer() = std::move(o);
}

IndexOutcome IndexCoordinator::index(const DocumentID& document) {
  return scheduler_.withLease(ResourcePhase::indexing, [&](const auto&) { return indexUnderLease(document); });
}

IndexOutcome IndexCoordinator::indexUnderLease(const DocumentID& document) {
  const std::string& id = document.rawValue();
  const auto erasureAtStart = erasure_();
  const auto outcome = turns::index(context_, document);
  if (buildHook_) buildHook_(document);
  if (erasure_() != erasureAtStart) return IndexOutcome::failed(kErasedReason);

  switch (outcome.kind) {
    case IndexOutcome::Kind::upToDate:
      try {
        docreps::build(context_.index, document);
      } catch (const std::exception& e) {
        try {
          context_.index.dropDocRep(document);
        } catch (const std::exception&) {
        }
        log::line("[IndexCoordinator] " + id + " document representation not rebuilt: " + e.what());
      }
      if (erasure_() == erasureAtStart) dropPending(id);
      return outcome;
    case IndexOutcome::Kind::supersededDuringBuild:
      addPending(id);
      return outcome;
    case IndexOutcome::Kind::failed: {
      addPending(id);
      log::line("[IndexCoordinator] " + id + " not indexed: " + outcome.reason);
      FailureObserver notify;
      {
        std::lock_guard lock(observerMutex());
        notify = observer();
      }
      if (notify) notify(id, outcome.reason);
      return outcome;
    }
  }
  return outcome;
}

std::pair<std::size_t, std::size_t> IndexCoordinator::retryPending() {
  const auto ids = readPendingIndex().value_or(std::set<std::string>{});
  std::size_t stillFailing = 0;
  for (const auto& id : ids)  // a set: ascending
    if (index(DocumentID(id)).kind != IndexOutcome::Kind::upToDate) ++stillFailing;
  return {ids.size(), stillFailing};
}

}  // namespace tessary::memory
