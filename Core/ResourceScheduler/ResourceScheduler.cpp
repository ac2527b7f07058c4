#include "Core/ResourceScheduler/ResourceScheduler.h"

#include <uuid/uuid.h>

#include <ranges>

namespace tessary {

ResourceScheduler& ResourceScheduler::shared() {
  // Never destroyed: timers and pressure tasks may still run at exit.
  static auto* instance = new std::shared_ptr<ResourceScheduler>(create());
  return **instance;
}

std::shared_ptr<ResourceScheduler> ResourceScheduler::create(Options options) {
  return std::shared_ptr<ResourceScheduler>(new ResourceScheduler(std::move(options)));
}

ResourceScheduler::ResourceScheduler(Options options) : options_(std::move(options)) {}

ResourceScheduler::~ResourceScheduler() {
  // Sleeping timers would otherwise wait out their timeout for nothing.
  for (auto& entry : idleTasks_) entry.second.cancel();
}

const TaskLocal<ResourceScheduler::Lease>& ResourceScheduler::leaseLocal() {
  static const TaskLocal<Lease> local;
  return local;
}

std::optional<ResourceScheduler::Lease> ResourceScheduler::currentLease() {
  return leaseLocal().get();
}

std::string ResourceScheduler::newLeaseID() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  char text[37];
  uuid_unparse_lower(uuid, text);
  return text;
}

std::chrono::nanoseconds ResourceScheduler::idleTimeout() const {
  std::lock_guard lock(mutex_);
  return idleTimeout_;
}

int ResourceScheduler::evictionCount() const {
  std::lock_guard lock(mutex_);
  return evictionCount_;
}

int ResourceScheduler::preemptionCount() const {
  std::lock_guard lock(mutex_);
  return preemptionCount_;
}

void ResourceScheduler::resetForTesting(std::optional<std::chrono::nanoseconds> idleTimeout) {
  std::lock_guard lock(mutex_);
  for (auto& entry : idleTasks_) entry.second.cancel();
  idleTasks_.clear();
  // Each resumed requester goes on with a lease that is not current, so its
  // later release changes nothing.
  for (Waiter& waiter : waiters_) *waiter.resumed = true;
  waiters_.clear();
  waiterResumed_.notify_all();
  current_.reset();
  yieldRequested_ = false;
  displaced_.clear();
  resident_.clear();
  resources_.clear();
  evictionCount_ = 0;
  preemptionCount_ = 0;
  if (idleTimeout) idleTimeout_ = *idleTimeout;
}

std::optional<ResourceScheduler::Lease> ResourceScheduler::leaseInForce() const {
  std::lock_guard lock(mutex_);
  return current_;
}

std::vector<ResourcePhase> ResourceScheduler::queuedPhases() const {
  std::lock_guard lock(mutex_);
  std::vector<ResourcePhase> phases;
  for (const Waiter& waiter : waiters_) phases.push_back(waiter.phase);
  return phases;
}

bool ResourceScheduler::isYieldRequested() const {
  std::lock_guard lock(mutex_);
  return yieldRequested_;
}

std::set<std::string> ResourceScheduler::displacedLeaseIDs() const {
  std::lock_guard lock(mutex_);
  return displaced_;
}

ResourceRoleSet ResourceScheduler::pendingIdleEvictions() const {
  std::lock_guard lock(mutex_);
  ResourceRoleSet pending;
  for (const auto& [role, task] : idleTasks_) {
    if (!task.isDone()) pending.insert(role);
  }
  return pending;
}

const MemoryPressureMonitor* ResourceScheduler::memoryPressureSource() const {
  std::lock_guard lock(mutex_);
  return pressureSource_.get();
}

}  // namespace tessary
