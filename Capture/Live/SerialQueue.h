// Runs work items one after another, in the order they were enqueued, on the
// shared pool. The capture session starts and stops its capture devices
// through one, so a stop requested before a start can never run after it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace tessary {

class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
 public:
  static std::shared_ptr<SerialQueue> make() { return std::shared_ptr<SerialQueue>(new SerialQueue()); }

  // Queues `work`. Requesting a stop on the returned source skips the item if
  // it has not begun, and otherwise cancels it like a task (its blocking
  // waits throw `TessaryError::cancelled()`). What the work throws is dropped.
  std::stop_source enqueue(std::function<void()> work);

  // Blocks until everything enqueued so far has run (for tests and shutdown).
  void drain();

 private:
  SerialQueue() = default;
  void runPending();

  struct Item {
    std::function<void()> work;
    std::stop_source stop;
  };

  std::mutex mutex_;
  std::condition_variable_any idle_;
  std::deque<Item> items_;
  bool running_ = false;
};

}  // namespace tessary
