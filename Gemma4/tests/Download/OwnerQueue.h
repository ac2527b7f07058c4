// The owner's thread of owner-confined objects in tests: work posted from
// any thread runs when the test pumps the queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tessary::gemma4::testing {

class OwnerQueue {
 public:
  std::function<void(std::function<void()>)> post() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
      changed_.notify_all();
    };
  }
  // Runs posted work until `done` holds (ten seconds at most).
  bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return done();
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
    }
    return true;
  }
  void drain() {
    pumpUntil([this] {
      std::lock_guard lock(mutex_);
      return queue_.empty();
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace tessary::gemma4::testing
