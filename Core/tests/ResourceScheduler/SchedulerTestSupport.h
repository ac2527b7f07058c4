// Fakes and waiting helpers shared by the scheduler tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Clock.h"
#include "Core/Runtime/Task.h"

namespace tessary::scheduler_test {

using namespace std::chrono_literals;

// Polls a condition on state owned by other threads; fails after 10 s so a
// broken test ends instead of hanging.
template <class Pred>
bool eventually(Pred pred) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The names of unloaded resources, in unload order.
class UnloadLog {
 public:
  void record(std::string name, bool sawCancellation) {
    std::lock_guard lock(mutex_);
    names_.push_back(std::move(name));
    sawCancellation_ = sawCancellation_ || sawCancellation;
    changed_.notify_all();
  }
  bool waitForCount(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return names_.size() >= count; });
  }
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  bool sawCancellation() const {
    std::lock_guard lock(mutex_);
    return sawCancellation_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
  bool sawCancellation_ = false;
};

// A gate that a blocking unload waits at until the test opens it.
class Gate {
 public:
  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  bool waitForArrival() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return arrived_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool open_ = false;
};

class FakeResource : public ManagedResource {
 public:
  FakeResource(ResourceRole role, std::string name, UnloadLog& log, Gate* gate = nullptr)
      : role_(role), name_(std::move(name)), log_(log), gate_(gate) {}

  ResourceRole role() const override { return role_; }
  void unload() override {
    if (gate_) gate_->arriveAndWait();
    log_.record(name_, isCancelled());
  }

 private:
  ResourceRole role_;
  std::string name_;
  UnloadLog& log_;
  Gate* gate_;
};

class SchedulerTest : public ::testing::Test {
 protected:
  using Lease = ResourceScheduler::Lease;

  void TearDown() override {
    // Resumes any request a failed test left queued.
    scheduler->resetForTesting();
  }

  void add(ResourceRole role, std::string name, Gate* gate = nullptr) {
    scheduler->registerResource(std::make_shared<FakeResource>(role, std::move(name), unloads, gate));
  }

  // Registers one resource per role, named by the role, and reports all loaded.
  void loadEveryRole() {
    for (ResourceRole role : kAllResourceRoles) {
      add(role, std::string(rawValue(role)));
      scheduler->noteLoaded(role);
    }
  }

  // A request waiting on a task of its own; returns once it is queued.
  Task<Lease> queuedRequest(ResourcePhase phase) {
    size_t before = scheduler->queuedPhases().size();
    auto task = spawn([s = scheduler, phase] { return s->acquireLease(phase); });
    EXPECT_TRUE(eventually([&] { return scheduler->queuedPhases().size() == before + 1; }));
    return task;
  }

  // Declared first so it outlives evictions still running in tasks.
  UnloadLog unloads;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ResourceScheduler> scheduler =
      ResourceScheduler::create({.clock = clock, .memoryPressure = {}});
};

}  // namespace tessary::scheduler_test
