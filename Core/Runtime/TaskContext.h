// The context that follows work across threads: the task's stop token and its
// task-local values. Every piece of work spawned from a thread starts with a
// copy of that thread's context, so a value bound around some work is seen by
// everything that work starts.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace tessary {

class TaskContext {
 public:
  TaskContext() = default;

  // The context of the calling thread (an empty one on a thread nobody set up).
  static const TaskContext& current();

  const std::stop_token& stopToken() const { return stop_; }

  // A copy of this context with another stop token.
  TaskContext withStopToken(std::stop_token token) const;
  // A copy of this context with `value` bound to `key` (nullptr unbinds).
  TaskContext withValue(const void* key, std::shared_ptr<const void> value) const;
  // The value bound to `key`, or nullptr.
  std::shared_ptr<const void> value(const void* key) const;

 private:
  using Values = std::map<const void*, std::shared_ptr<const void>>;
  std::stop_token stop_;
  std::shared_ptr<const Values> values_;  // shared, copied on write
};

// Installs a context on the calling thread for the scope's lifetime and puts
// the previous one back afterwards.
class ContextScope {
 public:
  explicit ContextScope(TaskContext context);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  TaskContext previous_;
};

// A value bound to the current task and inherited by the work it spawns.
// Declare one per purpose with static storage duration; its address is the key.
template <class T>
class TaskLocal {
 public:
  TaskLocal() = default;
  TaskLocal(const TaskLocal&) = delete;
  TaskLocal& operator=(const TaskLocal&) = delete;

  std::optional<T> get() const {
    auto stored = TaskContext::current().value(this);
    if (!stored) return std::nullopt;
    return *static_cast<const T*>(stored.get());
  }

  // Runs `body` with `value` bound; the previous binding comes back afterwards,
  // also when the body throws.
  template <class F>
  decltype(auto) withValue(T value, F&& body) const {
    ContextScope scope(TaskContext::current().withValue(this, std::make_shared<const T>(std::move(value))));
    return std::forward<F>(body)();
  }

  // Runs `body` with nothing bound.
  template <class F>
  decltype(auto) withoutValue(F&& body) const {
    ContextScope scope(TaskContext::current().withValue(this, nullptr));
    return std::forward<F>(body)();
  }
};

}  // namespace tessary
