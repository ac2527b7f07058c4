// An elastic pool of worker threads. Work in this system may block (lease
// waits, sleeps, channel reads), so the pool never lets queued work wait for a
// blocked worker: when no worker is idle it starts another. Workers that stay
// idle for a while exit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tessary {

class ThreadPool {
 public:
  // The process-wide pool. It is never destroyed, and its work (detached
  // tasks, timers) may still run after main returns, while exit destroys the
  // statics: what such work reaches must not be a static with a destructor.
  static ThreadPool& shared();

  void post(std::function<void()> work);

  // Worker threads alive now (for diagnostics and tests).
  std::size_t threadCount() const;

 private:
  ThreadPool() = default;
  void workerLoop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
};

}  // namespace tessary
