// Spawned work and its handle. `spawn` runs a callable on the shared pool with
// a copy of the caller's TaskContext (task-local values follow the work) and a
// stop source of its own; `Task::cancel` requests that stop and every blocking
// wait inside the work then throws `TessaryError::cancelled()`.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/TaskContext.h"
#include "Core/Runtime/ThreadPool.h"

namespace tessary {

namespace detail {

struct Unit {};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

template <class T>
struct TaskState {
  std::mutex mutex;
  std::condition_variable_any done;
  bool finished = false;
  std::optional<Stored<T>> value;
  std::exception_ptr error;
  std::stop_source stop;
  std::optional<std::stop_callback<std::function<void()>>> parentLink;
};

}  // namespace detail

template <class T>
class Task {
 public:
  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  bool valid() const { return state_ != nullptr; }

  // Waits for the work and returns its value, or rethrows what it threw. The
  // wait itself is cancelled with the waiting task (the work goes on).
  T get() const {
    wait();
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) {
      if constexpr (std::is_copy_constructible_v<T>) {
        return *state_->value;
      } else {
        return std::move(*state_->value);
      }
    }
  }

  // Waits for the work to end, without looking at its outcome.
  void wait() const {
    std::unique_lock lock(state_->mutex);
    waitCancellable(state_->done, lock, [&] { return state_->finished; });
  }

  bool isDone() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
  }

  void cancel() const { state_->stop.request_stop(); }
  bool isCancelled() const { return state_->stop.stop_requested(); }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

template <class F>
using SpawnResult = std::invoke_result_t<std::decay_t<F>&>;

template <class F>
auto makeTask(F&& fn, bool linkToCaller, std::shared_ptr<TaskState<SpawnResult<F>>>& stateOut) {
  using R = SpawnResult<F>;
  auto state = std::make_shared<TaskState<R>>();
  if (linkToCaller) {
    auto parent = currentStopToken();
    std::stop_source child = state->stop;
    state->parentLink.emplace(parent, std::function<void()>([child]() mutable { child.request_stop(); }));
  }
  TaskContext context = TaskContext::current().withStopToken(state->stop.get_token());
  stateOut = state;
  return [state, context = std::move(context), fn = std::forward<F>(fn)]() mutable {
    ContextScope scope(context);
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        state->value.emplace();
      } else {
        state->value.emplace(fn());
      }
    } catch (...) {
      state->error = std::current_exception();
    }
    {
      std::lock_guard lock(state->mutex);
      state->finished = true;
    }
    state->done.notify_all();
  };
}

}  // namespace detail

// Runs `fn` on the shared pool. Unstructured: cancelling the caller does not
// cancel the work; use `spawnChild` for that.
template <class F>
Task<detail::SpawnResult<F>> spawn(F&& fn) {
  std::shared_ptr<detail::TaskState<detail::SpawnResult<F>>> state;
  ThreadPool::shared().post(detail::makeTask(std::forward<F>(fn), false, state));
  return Task<detail::SpawnResult<F>>(state);
}

// As `spawn`, and the work is cancelled when the calling task is.
template <class F>
Task<detail::SpawnResult<F>> spawnChild(F&& fn) {
  std::shared_ptr<detail::TaskState<detail::SpawnResult<F>>> state;
  ThreadPool::shared().post(detail::makeTask(std::forward<F>(fn), true, state));
  return Task<detail::SpawnResult<F>>(state);
}

// Runs `fn` on a dedicated thread of its own, for long-lived loops.
template <class F>
Task<detail::SpawnResult<F>> spawnThread(F&& fn) {
  std::shared_ptr<detail::TaskState<detail::SpawnResult<F>>> state;
  std::thread(detail::makeTask(std::forward<F>(fn), false, state)).detach();
  return Task<detail::SpawnResult<F>>(state);
}

// Fire and forget; what the work throws is dropped.
template <class F>
void spawnDetached(F&& fn) {
  spawn(std::forward<F>(fn));
}

}  // namespace tessary
