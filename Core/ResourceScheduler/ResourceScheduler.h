// The process-wide arbiter of the memory-heavy on-device models. It grants a
// lease to one phase of work at a time (others queue by priority, an indexing
// holder is asked to yield, a seize takes over at once) and keeps track of
// which models are loaded, evicting them when idle, when a seize or a
// displaced release leaves them without a user, and under memory pressure.
// It loads nothing: engines load their models and report them.
//
// A serialised service object: every operation runs under one private mutex.
// The blocking operations (a queued acquire, evictions) give the mutex up
// while they wait, so other requests are served meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/ResourceScheduler/ManagedResource.h"
#include "Core/ResourceScheduler/ResourcePhase.h"
#include "Core/ResourceScheduler/ResourceRole.h"
#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"
#include "Core/Runtime/TaskContext.h"
#include "Core/System/MemoryPressureMonitor.h"

namespace tessary {

class ResourceScheduler : public std::enable_shared_from_this<ResourceScheduler> {
 public:
  struct Lease {
    // Lower-case UUID text. A re-entrant lease carries its enclosing lease's id.
    std::string id;
    ResourcePhase phase = ResourcePhase::indexing;
    // A pass-through lease inside a covering one: never current, never queued,
    // and releasing it does nothing.
    bool isReentrant = false;

    friend bool operator==(const Lease&, const Lease&) = default;
  };

  struct Options {
    // The clock of the idle-eviction timers; none means the clock current
    // where each timer starts.
    std::shared_ptr<Clock> clock;
    MemoryPressureMonitor::Options memoryPressure;
  };

  static constexpr std::chrono::nanoseconds kDefaultIdleTimeout = std::chrono::seconds(90);

  // The process-wide instance, created on first use and kept for the life of
  // the process.
  static ResourceScheduler& shared();

  // A scheduler of its own (tests). Timers and tasks refer to it through
  // shared ownership, so it always lives in a shared_ptr.
  static std::shared_ptr<ResourceScheduler> create(Options options = {});

  ~ResourceScheduler();
  ResourceScheduler(const ResourceScheduler&) = delete;
  ResourceScheduler& operator=(const ResourceScheduler&) = delete;

  // The lease bound to the current task (by `withLease` or `withOwnership`)
  // and inherited by the work it spawns.
  static std::optional<Lease> currentLease();

  std::chrono::nanoseconds idleTimeout() const;
  int evictionCount() const;
  int preemptionCount() const;

  // --- Residency ------------------------------------------------------------

  // Adds the resource to its role's list (registration order is unload order).
  void registerResource(std::shared_ptr<ManagedResource> resource);

  // Starts the memory-pressure source once; later calls do nothing.
  void startMemoryPressureMonitoring();
  // Acts as if a memory-pressure event had come.
  void simulateMemoryPressure();
  // Evicts every resident role that the current lease does not need.
  void handleMemoryPressure();

  // An engine reports that it loaded its model for `role`.
  void noteLoaded(ResourceRole role);
  ResourceRoleSet residentRoles() const;

  // Unloads the role's resources, in registration order, when it is resident.
  void evict(ResourceRole role);
  // Evicts every resident role, whatever the current lease needs.
  void evictAll();

  // Idle eviction, used by the lease operations and the timers.
  void scheduleIdleEviction(const ResourceRoleSet& roles);
  void evictIfIdle(ResourceRole role);
  void cancelIdleEviction(const ResourceRoleSet& roles);

  // Clears every lease, queue, timer, residency and registration (nothing is
  // unloaded; queued requesters go on with leases that are not current).
  // The memory-pressure source stays.
  void resetForTesting(std::optional<std::chrono::nanoseconds> idleTimeout = std::nullopt);

  // --- Leases -----------------------------------------------------------------

  // Grants a lease for `phase`, waiting in the queue while another is current.
  // Passes through at once when the task's own lease covers the phase. Throws
  // `TessaryError::cancelled()` when the waiting task is cancelled (it leaves
  // the queue), and `TessaryError::invalidInput` when the request could only
  // be granted after the task's own current lease ends.
  Lease acquireLease(ResourcePhase phase);
  // Ends a lease; the head of the queue gets the next one. Releasing a
  // re-entrant, already released or unknown lease changes nothing.
  void releaseLease(const Lease& lease);
  // Takes the lease at once; the previous holder is displaced and told to
  // yield. Evicts resident roles that neither phase needs.
  Lease seizeLease(ResourcePhase phase);
  // Whether the holder of `lease` should stop and release.
  bool shouldYield(const Lease& lease) const;

  // Runs `body(lease)` under a lease for `phase`, bound as `currentLease` for
  // the body and the work it spawns. The lease is released before the result
  // or the body's exception reaches the caller.
  template <class F>
  auto withLease(ResourcePhase phase, F&& body) -> std::invoke_result_t<F&, const Lease&> {
    if (auto reentrant = passThrough(phase)) return std::invoke(body, *reentrant);
    Lease lease = acquire(phase);
    struct ReleaseOnExit {
      ResourceScheduler& scheduler;
      const Lease& lease;
      ~ReleaseOnExit() { scheduler.release(lease); }
    } releaseOnExit{*this, lease};
    return leaseLocal().withValue(lease, [&]() -> decltype(auto) { return std::invoke(body, lease); });
  }

  // Runs `body()` on the calling thread with `lease` bound as `currentLease`,
  // so everything it calls passes through. It neither acquires nor releases.
  template <class F>
  static decltype(auto) withOwnership(const Lease& lease, F&& body) {
    return leaseLocal().withValue(lease, std::forward<F>(body));
  }

  // --- Inspection, for tests ------------------------------------------------

  // The lease in force, if any.
  std::optional<Lease> leaseInForce() const;
  // The phases of the queued requests, head first.
  std::vector<ResourcePhase> queuedPhases() const;
  bool isYieldRequested() const;
  std::set<std::string> displacedLeaseIDs() const;
  // Roles whose idle-eviction timer is still running.
  ResourceRoleSet pendingIdleEvictions() const;
  const MemoryPressureMonitor* memoryPressureSource() const;

 private:
  struct Waiter {
    std::string id;
    ResourcePhase phase;
    std::shared_ptr<bool> resumed;  // set once, under the mutex
  };

  explicit ResourceScheduler(Options options);

  static const TaskLocal<Lease>& leaseLocal();
  static std::string newLeaseID();

  std::optional<Lease> passThrough(ResourcePhase phase) const;
  Lease acquire(ResourcePhase phase);
  void release(const Lease& lease) noexcept;

  // Bookkeeping of one eviction; returns the resources to unload afterwards,
  // with the mutex released.
  std::vector<std::shared_ptr<ManagedResource>> beginEvictionLocked(ResourceRole role);
  static void unloadAll(const std::vector<std::shared_ptr<ManagedResource>>& resources);
  void evictEach(const ResourceRoleSet& roles);
  void scheduleIdleEvictionLocked(const ResourceRoleSet& roles);
  void cancelIdleEvictionLocked(const ResourceRoleSet& roles);

  const Options options_;

  mutable std::mutex mutex_;
  std::condition_variable_any waiterResumed_;
  std::chrono::nanoseconds idleTimeout_ = kDefaultIdleTimeout;
  std::map<ResourceRole, std::vector<std::shared_ptr<ManagedResource>>> resources_;
  ResourceRoleSet resident_;
  std::optional<Lease> current_;
  std::deque<Waiter> waiters_;
  bool yieldRequested_ = false;
  std::set<std::string> displaced_;
  std::map<ResourceRole, Task<void>> idleTasks_;
  std::unique_ptr<MemoryPressureMonitor> pressureSource_;
  int evictionCount_ = 0;
  int preemptionCount_ = 0;
};

}  // namespace tessary
