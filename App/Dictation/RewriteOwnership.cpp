#include "App/Dictation/RewriteOwnership.h"

#include "Core/Domain/UUIDText.h"

namespace tessary::dictation {

RewriteOwnership::RewriteOwnership(Runner runWork) : runWork_(std::move(runWork)) {
  if (!runWork_) runWork_ = [](const std::function<void()>& work) { work(); };
}

long RewriteOwnership::supersede() {
  std::lock_guard lock(mutex_);
  ++epoch_;
  current_.reset();
  boundSession_.reset();
  return epoch_;
}

void RewriteOwnership::cancelInFlight() {
  std::optional<Task<void>> task;
  {
    std::lock_guard lock(mutex_);
    task.swap(inFlight_);
  }
  if (!task) return;
  task->cancel();
  // The owner's wait is not itself cancellable: the operation must end first.
  while (!task->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void RewriteOwnership::relinquish() {
  {
    std::lock_guard lock(mutex_);
    current_.reset();
    boundSession_.reset();
  }
  cancelInFlight();
}

Task<void> RewriteOwnership::transition(std::function<void()> work) {
  std::optional<Task<void>> previous;
  {
    std::lock_guard lock(mutex_);
    previous = transitionTask_;
  }
  const long e = supersede();
  auto task = spawn([this, previous, e, work = std::move(work)] {
    if (previous) {
      while (!previous->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    cancelInFlight();
    bool stillNewest = false;
    {
      std::lock_guard lock(mutex_);
      stillNewest = epoch_ == e;
    }
    if (stillNewest) runWork_(work);
  });
  std::lock_guard lock(mutex_);
  transitionTask_ = task;
  return task;
}

bool RewriteOwnership::isCurrent(const std::string& id, const std::optional<std::string>& session) const {
  std::lock_guard lock(mutex_);
  return current_ == id && boundSession_ == session;
}

bool RewriteOwnership::isCurrent(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return current_ == id;
}

bool RewriteOwnership::hasOwner() const {
  std::lock_guard lock(mutex_);
  return current_.has_value();
}

long RewriteOwnership::epoch() const {
  std::lock_guard lock(mutex_);
  return epoch_;
}

std::optional<std::string> RewriteOwnership::claim(const std::optional<std::string>& session,
                                                   const std::function<bool()>& condition) {
  const long e = epoch();
  relinquish();
  if (epoch() != e || !condition()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (epoch_ != e) return std::nullopt;
  current_ = newUUIDText();
  boundSession_ = session;
  return current_;
}

void RewriteOwnership::perform(const std::optional<std::string>& session, const std::function<bool()>& condition,
                               std::function<void(const std::string& id)> operation) {
  const auto id = claim(session, condition);
  if (!id) return;
  auto task = spawn([operation = std::move(operation), owner = *id] { operation(owner); });
  {
    std::lock_guard lock(mutex_);
    if (current_ == *id) inFlight_ = task;
    else task.cancel();
  }
  while (!task.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  release(*id);
}

void RewriteOwnership::release(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (current_ != id) return;
  current_.reset();
  boundSession_.reset();
  inFlight_.reset();
}

}  // namespace tessary::dictation
