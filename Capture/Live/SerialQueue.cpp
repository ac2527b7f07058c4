#include "Capture/Live/SerialQueue.h"

#include <utility>

#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Task.h"

namespace tessary {

std::stop_source SerialQueue::enqueue(std::function<void()> work) {
  std::stop_source stop;
  bool startRunner;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(Item{std::move(work), stop});
    startRunner = !running_;
    running_ = true;
  }
  if (startRunner) spawnDetached([self = shared_from_this()] { self->runPending(); });
  return stop;
}

void SerialQueue::runPending() {
  for (;;) {
    Item item;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) {
        running_ = false;
        idle_.notify_all();
        return;
      }
      item = std::move(items_.front());
      items_.pop_front();
    }
    if (item.stop.stop_requested()) continue;
    ContextScope scope(TaskContext::current().withStopToken(item.stop.get_token()));
    try {
      item.work();
    } catch (...) {
    }
  }
}

void SerialQueue::drain() {
  std::unique_lock lock(mutex_);
  waitCancellable(idle_, lock, [&] { return !running_; });
}

}  // namespace tessary
