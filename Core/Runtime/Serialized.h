// A serialised service object's state: one request at a time touches it.
// `with` runs a function under the lock and wakes waiters afterwards;
// `waitUntil` blocks until a condition on the state holds, re-checking it after
// every change, and throws `TessaryError::cancelled()` when the waiting task is
// cancelled.
#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

#include "Core/Runtime/Cancellation.h"

namespace tessary {

template <class State>
class Serialized {
 public:
  template <class... Args>
  explicit Serialized(Args&&... args) : state_(std::forward<Args>(args)...) {}

  template <class F>
  decltype(auto) with(F&& body) {
    struct NotifyOnExit {
      std::condition_variable_any& cv;
      ~NotifyOnExit() { cv.notify_all(); }
    } notify{changed_};
    std::lock_guard lock(mutex_);
    return std::forward<F>(body)(state_);
  }

  // Waits until `pred(state)` holds, then runs `body(state)` under the same lock.
  template <class Pred, class F>
  decltype(auto) waitUntil(Pred pred, F&& body) {
    struct NotifyOnExit {
      std::condition_variable_any& cv;
      ~NotifyOnExit() { cv.notify_all(); }
    } notify{changed_};
    std::unique_lock lock(mutex_);
    waitCancellable(changed_, lock, [&] { return pred(state_); });
    return std::forward<F>(body)(state_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  State state_;
};

}  // namespace tessary
