// The lease side of the scheduler: granting, queueing, releasing, seizing.
#include <algorithm>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Cancellation.h"

namespace tessary {

std::optional<ResourceScheduler::Lease> ResourceScheduler::passThrough(ResourcePhase phase) const {
  auto bound = currentLease();
  if (!bound || !covers(roles(bound->phase), roles(phase))) return std::nullopt;
  return Lease{bound->id, phase, true};
}

ResourceScheduler::Lease ResourceScheduler::acquireLease(ResourcePhase phase) {
  return acquire(phase);
}

void ResourceScheduler::releaseLease(const Lease& lease) {
  release(lease);
}

ResourceScheduler::Lease ResourceScheduler::acquire(ResourcePhase phase) {
  if (auto reentrant = passThrough(phase)) return *reentrant;
  Lease lease{newLeaseID(), phase, false};
  auto bound = currentLease();

  std::unique_lock lock(mutex_);
  if (!current_) {
    current_ = lease;
    cancelIdleEvictionLocked(roles(phase));
    return lease;
  }
  // Queueing behind the caller's own lease would never be granted.
  if (bound && bound->id == current_->id) {
    throw TessaryError::invalidInput("a \"" + std::string(rawValue(phase)) +
                                     "\" lease cannot be granted while this work holds a \"" +
                                     std::string(rawValue(bound->phase)) + "\" lease that does not cover it");
  }
  if (isPreemptible(current_->phase) && !isPreemptible(phase)) {
    yieldRequested_ = true;
    ++preemptionCount_;
  }
  auto resumed = std::make_shared<bool>(false);
  waiters_.push_back({lease.id, phase, resumed});
  std::ranges::stable_sort(waiters_, std::ranges::greater{},
                           [](const Waiter& w) { return priority(w.phase); });

  try {
    waitCancellable(waiterResumed_, lock, [&] { return *resumed; });
  } catch (...) {
    // Cancelled while queued: leave the queue, nothing else changes.
    std::erase_if(waiters_, [&](const Waiter& w) { return w.id == lease.id; });
    throw;
  }
  cancelIdleEvictionLocked(roles(phase));
  return lease;
}

void ResourceScheduler::release(const Lease& lease) noexcept {
  if (lease.isReentrant) return;
  std::lock_guard lock(mutex_);

  if (displaced_.erase(lease.id) > 0) {
    ResourceRoleSet unused =
        subtracting(roles(lease.phase), current_ ? roles(current_->phase) : ResourceRoleSet{});
    if (!unused.empty()) {
      spawnDetached([self = shared_from_this(), unused] { self->evictEach(unused); });
    }
    return;
  }
  if (!current_ || current_->id != lease.id) return;

  current_.reset();
  yieldRequested_ = false;
  ResourceRoleSet nextRoles;
  if (!waiters_.empty()) {
    Waiter head = std::move(waiters_.front());
    waiters_.pop_front();
    current_ = Lease{head.id, head.phase, false};
    *head.resumed = true;
    waiterResumed_.notify_all();
    nextRoles = roles(head.phase);
  }
  scheduleIdleEvictionLocked(subtracting(roles(lease.phase), nextRoles));
}

ResourceScheduler::Lease ResourceScheduler::seizeLease(ResourcePhase phase) {
  Lease lease{newLeaseID(), phase, false};
  ResourceRoleSet toEvict;
  {
    std::lock_guard lock(mutex_);
    ResourceRoleSet displacedRoles;
    if (current_ && current_->id != lease.id) {
      displaced_.insert(current_->id);
      displacedRoles = roles(current_->phase);
      ++preemptionCount_;
    }
    current_ = lease;
    yieldRequested_ = false;
    cancelIdleEvictionLocked(roles(phase));
    // The displaced holder's roles stay loaded until it releases.
    toEvict = subtracting(subtracting(resident_, roles(phase)), displacedRoles);
  }
  evictEach(toEvict);
  return lease;
}

bool ResourceScheduler::shouldYield(const Lease& lease) const {
  std::lock_guard lock(mutex_);
  if (lease.isReentrant) return current_ ? yieldRequested_ : false;
  if (displaced_.contains(lease.id)) return true;
  if (!current_ || current_->id != lease.id) return false;
  return yieldRequested_;
}

}  // namespace tessary
