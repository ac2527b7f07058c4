#include "Transcription/Transcribers/HeldLease.h"

#include <utility>

#include "Core/Runtime/Task.h"

namespace tessary {

HeldLease::HeldLease(std::shared_ptr<ResourceScheduler> scheduler, ResourcePhase phase)
    : scheduler_(std::move(scheduler)), lease_(scheduler_->acquireLease(phase)) {}

HeldLease::~HeldLease() {
  spawnDetached([scheduler = scheduler_, lease = lease_] { scheduler->releaseLease(lease); });
}

}  // namespace tessary
