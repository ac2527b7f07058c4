#include "Core/Runtime/ThreadPool.h"

#include <chrono>
#include <thread>

namespace tessary {

namespace {
constexpr auto kIdleExit = std::chrono::seconds(30);
}

ThreadPool& ThreadPool::shared() {
  static ThreadPool* pool = new ThreadPool();  // deliberately leaked, see header
  return *pool;
}

void ThreadPool::post(std::function<void()> work) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(work));
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
    return;
  }
  ++threads_;
  lock.unlock();
  std::thread([this] { workerLoop(); }).detach();
}

std::size_t ThreadPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void ThreadPool::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      ++idle_;
      bool gotWork = wake_.wait_for(lock, kIdleExit, [this] { return !queue_.empty(); });
      --idle_;
      if (!gotWork) {
        --threads_;
        return;
      }
    }
    auto work = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    work();  // spawned work catches its own exceptions
    work = nullptr;
    lock.lock();
  }
}

}  // namespace tessary
