// A serial queue on a thread of its own: every runtime call of the Gemma
// engine runs here, one job at a time in submission order, and native objects
// are released here so they are never deleted while a job uses the runtime.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "Core/Runtime/TaskContext.h"

namespace tessary::inference {

class SerialWorker {
 public:
  explicit SerialWorker(const std::string& label);
  // Runs what is queued, then stops the thread.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues `job`; it runs with the poster's task-local values but not its
  // cancellation.
  void post(std::function<void()> job);

  // Runs `fn` on the worker and waits for it (the wait is not cancellable:
  // the job runs either way). Returns its value or rethrows its error.
  template <class F>
  auto run(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (isCurrent()) return fn();
    struct Outcome {
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
      std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
      std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    post([outcome, &fn] {
      try {
        if constexpr (std::is_void_v<R>) {
          fn();
          outcome->value.emplace(true);
        } else {
          outcome->value.emplace(fn());
        }
      } catch (...) {
        outcome->error = std::current_exception();
      }
      {
        std::lock_guard lock(outcome->mutex);
        outcome->finished = true;
      }
      outcome->done.notify_all();
    });
    std::unique_lock lock(outcome->mutex);
    outcome->done.wait(lock, [&] { return outcome->finished; });
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>) return std::move(*outcome->value);
  }

  // Drops `object` on the worker, after every job queued before.
  void release(std::shared_ptr<void> object);

  bool isCurrent() const;

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

// Holds a reference and hands it to the worker when the holder goes away, so
// that a local copy of a session or engine is never the last reference
// dropped elsewhere.
template <class T>
class WorkerReleased {
 public:
  WorkerReleased(SerialWorker& worker, std::shared_ptr<T> object = nullptr)
      : worker_(worker), object_(std::move(object)) {}
  ~WorkerReleased() {
    if (object_) worker_.release(std::move(object_));
  }
  WorkerReleased(const WorkerReleased&) = delete;
  WorkerReleased& operator=(const WorkerReleased&) = delete;

  WorkerReleased& operator=(std::shared_ptr<T> object) {
    if (object_) worker_.release(std::move(object_));
    object_ = std::move(object);
    return *this;
  }
  // Gives the reference back to the caller, who now owns its release.
  std::shared_ptr<T> take() { return std::move(object_); }
  const std::shared_ptr<T>& get() const { return object_; }
  T* operator->() const { return object_.get(); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  SerialWorker& worker_;
  std::shared_ptr<T> object_;
};

// Runs `body` with the current task's values but no cancellation, for waits
// that must finish whatever happens to the caller.
template <class F>
decltype(auto) uncancellable(F&& body) {
  ContextScope scope(TaskContext::current().withStopToken({}));
  return std::forward<F>(body)();
}

}  // namespace tessary::inference
