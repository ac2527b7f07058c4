// Makes one document searchable right after its content changed: its turn
// and chunk rows, then its document representation, under an indexing lease.
// Documents whose indexing failed or was overtaken stay on the retry list
// ("pending_index.json") for a later run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "App/Memory/IndexOutcome.h"
#include "App/Memory/IndexingContext.h"
#include "Core/Domain/Identifiers.h"

namespace tessary {
class ResourceScheduler;
}

namespace tessary::memory {

class IndexCoordinator {
 public:
  // The library's erase generation: grows whenever all data is deleted.
  using ErasureGeneration = std::function<std::int64_t()>;
  using FailureObserver = std::function<void(const std::string& documentID, const std::string& reason)>;
  // Between the row build and the representation; tests use it to act mid-build.
  using BuildHook = std::function<void(const DocumentID&)>;

  IndexCoordinator(IndexingContext context, ErasureGeneration erasure, ResourceScheduler* scheduler = nullptr);

  // Never throws.
  IndexOutcome index(const DocumentID& document);
  // The listed documents, one by one in ascending order: how many were tried
  // and how many did not end up to date.
  std::pair<std::size_t, std::size_t> retryPending();

  // Replaced by whoever installs one last; none by default.
  static void setFailureObserver(FailureObserver observer);
  void setBuildHook(BuildHook hook) { buildHook_ = std::move(hook); }

  const IndexingContext& context() const { return context_; }
  ResourceScheduler& scheduler() const { return scheduler_; }

 private:
  IndexOutcome indexUnderLease(const DocumentID& document);

  IndexingContext context_;
  ErasureGeneration erasure_;
  ResourceScheduler& scheduler_;
  BuildHook buildHook_;
};

}  // namespace tessary::memory
