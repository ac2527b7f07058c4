// Small synchronisation helpers for the hub tests: a gate that work waits at
// until the test opens it, and a bounded wait for a condition.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessary::inference::testing {

class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Waits for a state reached by other threads; generous, so it never trips on a slow machine.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Fractions one listener heard, in order.
class Heard {
 public:
  std::function<void(double)> listener() {
    return [this](double fraction) {
      std::lock_guard lock(mutex_);
      fractions_.push_back(fraction);
    };
  }
  std::vector<double> fractions() const {
    std::lock_guard lock(mutex_);
    return fractions_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<double> fractions_;
};

}  // namespace tessary::inference::testing
