#include "Core/Runtime/TaskContext.h"

namespace tessary {

namespace {
// The one thread-bound slot; everything task-local lives inside the context,
// which spawned work copies.
thread_local TaskContext currentContext;
}  // namespace

const TaskContext& TaskContext::current() { return currentContext; }

TaskContext TaskContext::withStopToken(std::stop_token token) const {
  TaskContext copy = *this;
  copy.stop_ = std::move(token);
  return copy;
}

TaskContext TaskContext::withValue(const void* key, std::shared_ptr<const void> value) const {
  auto values = values_ ? std::make_shared<Values>(*values_) : std::make_shared<Values>();
  if (value) {
    (*values)[key] = std::move(value);
  } else {
    values->erase(key);
  }
  TaskContext copy = *this;
  copy.values_ = std::move(values);
  return copy;
}

std::shared_ptr<const void> TaskContext::value(const void* key) const {
  if (!values_) return nullptr;
  auto it = values_->find(key);
  return it == values_->end() ? nullptr : it->second;
}

ContextScope::ContextScope(TaskContext context) : previous_(std::exchange(currentContext, std::move(context))) {}

ContextScope::~ContextScope() { currentContext = std::move(previous_); }

}  // namespace tessary
