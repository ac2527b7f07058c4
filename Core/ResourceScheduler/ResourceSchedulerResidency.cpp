// The residency side of the scheduler: which roles are loaded, and evicting
// them when idle, on request and under memory pressure.
#include "Core/Base/TessaryError.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Cancellation.h"

namespace tessary {

void ResourceScheduler::registerResource(std::shared_ptr<ManagedResource> resource) {
  ResourceRole role = resource->role();
  std::lock_guard lock(mutex_);
  resources_[role].push_back(std::move(resource));
}

void ResourceScheduler::noteLoaded(ResourceRole role) {
  std::lock_guard lock(mutex_);
  resident_.insert(role);
  cancelIdleEvictionLocked({role});
}

ResourceRoleSet ResourceScheduler::residentRoles() const {
  std::lock_guard lock(mutex_);
  return resident_;
}

std::vector<std::shared_ptr<ManagedResource>> ResourceScheduler::beginEvictionLocked(ResourceRole role) {
  cancelIdleEvictionLocked({role});
  if (resident_.erase(role) == 0) return {};
  ++evictionCount_;
  auto registered = resources_.find(role);
  return registered == resources_.end() ? std::vector<std::shared_ptr<ManagedResource>>{}
                                        : registered->second;
}

void ResourceScheduler::unloadAll(const std::vector<std::shared_ptr<ManagedResource>>& resources) {
  if (resources.empty()) return;
  // An unload cannot fail: it runs to the end even when the evicting task is
  // cancelled, and one resource's exception does not keep the others loaded.
  ContextScope uncancellable(TaskContext::current().withStopToken({}));
  for (const auto& resource : resources) {
    try {
      resource->unload();
    } catch (...) {
    }
  }
}

void ResourceScheduler::evict(ResourceRole role) {
  std::vector<std::shared_ptr<ManagedResource>> toUnload;
  {
    std::lock_guard lock(mutex_);
    toUnload = beginEvictionLocked(role);
  }
  unloadAll(toUnload);
}

void ResourceScheduler::evictEach(const ResourceRoleSet& roles) {
  for (ResourceRole role : roles) evict(role);
}

void ResourceScheduler::evictAll() {
  evictEach(residentRoles());
}

void ResourceScheduler::handleMemoryPressure() {
  ResourceRoleSet toEvict;
  {
    std::lock_guard lock(mutex_);
    toEvict = subtracting(resident_, current_ ? roles(current_->phase) : ResourceRoleSet{});
  }
  evictEach(toEvict);
}

void ResourceScheduler::simulateMemoryPressure() {
  handleMemoryPressure();
}

void ResourceScheduler::startMemoryPressureMonitoring() {
  std::lock_guard lock(mutex_);
  if (pressureSource_) return;
  std::weak_ptr<ResourceScheduler> weak = weak_from_this();
  // Warning and critical are treated alike. The handler runs on the monitor's
  // thread and only hands the work to a task.
  pressureSource_ = std::make_unique<MemoryPressureMonitor>(
      [weak](MemoryPressureLevel) {
        spawnDetached([weak] {
          if (auto self = weak.lock()) self->handleMemoryPressure();
        });
      },
      options_.memoryPressure);
}

void ResourceScheduler::scheduleIdleEviction(const ResourceRoleSet& roles) {
  std::lock_guard lock(mutex_);
  scheduleIdleEvictionLocked(roles);
}

void ResourceScheduler::scheduleIdleEvictionLocked(const ResourceRoleSet& roles) {
  std::weak_ptr<ResourceScheduler> weak = weak_from_this();
  for (ResourceRole role : roles) {
    if (!resident_.contains(role)) continue;
    cancelIdleEvictionLocked({role});
    std::shared_ptr<Clock> clock = options_.clock ? options_.clock : Clock::current();
    std::chrono::nanoseconds timeout = idleTimeout_;
    idleTasks_[role] = spawn([weak, clock, timeout, role] {
      try {
        clock->sleepFor(ClockKind::continuous, timeout);
      } catch (const TessaryError&) {
        // Interrupted: the cancellation check below decides.
      }
      if (isCancelled()) return;
      if (auto self = weak.lock()) self->evictIfIdle(role);
    });
  }
}

void ResourceScheduler::evictIfIdle(ResourceRole role) {
  std::vector<std::shared_ptr<ManagedResource>> toUnload;
  {
    std::lock_guard lock(mutex_);
    if (current_ && roles(current_->phase).contains(role)) return;
    toUnload = beginEvictionLocked(role);
  }
  unloadAll(toUnload);
}

void ResourceScheduler::cancelIdleEviction(const ResourceRoleSet& roles) {
  std::lock_guard lock(mutex_);
  cancelIdleEvictionLocked(roles);
}

void ResourceScheduler::cancelIdleEvictionLocked(const ResourceRoleSet& roles) {
  for (ResourceRole role : roles) {
    auto pending = idleTasks_.find(role);
    if (pending == idleTasks_.end()) continue;
    pending->second.cancel();
    idleTasks_.erase(pending);
  }
}

}  // namespace tessary
