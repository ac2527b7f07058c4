// Which of the flows that end by writing into another application may still
// write: at most one owner at a time, every panel transition supersedes it at
// once, and transitions run one after another, only the newest queued one
// doing its work. Operations and transitions run as tasks; an operation must
// check `isCurrent` (and its task's cancellation) before it writes.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Runtime/Task.h"

#include <chrono>
#include <thread>

namespace tessary::dictation {

class RewriteOwnership {
 public:
  // Runs a transition's work where the owner wants it (its main thread);
  // by default on the transition task itself.
  using Runner = std::function<void(const std::function<void()>&)>;
  explicit RewriteOwnership(Runner runWork = {});

  Task<void> transition(std::function<void()> work);

  bool isCurrent(const std::string& id, const std::optional<std::string>& session) const;
  bool isCurrent(const std::string& id) const;
  bool hasOwner() const;
  long epoch() const;

  // Ends the previous owner (cancelling and awaiting its operation), then
  // makes a new owner when no transition came in between and `condition`
  // holds. Blocks while the old operation ends.
  std::optional<std::string> claim(const std::optional<std::string>& session, const std::function<bool()>& condition);

  // Claims, runs `operation` as a task with the owner id, waits for it, and
  // releases the ownership.
  void perform(const std::optional<std::string>& session, const std::function<bool()>& condition,
               std::function<void(const std::string& id)> operation);

  void release(const std::string& id);

 private:
  long supersede();
  void relinquish();
  void cancelInFlight();

  Runner runWork_;
  mutable std::mutex mutex_;
  std::optional<std::string> current_;
  std::optional<std::string> boundSession_;
  std::optional<Task<void>> inFlight_;
  long epoch_ = 0;
  std::optional<Task<void>> transitionTask_;
};

}  // namespace tessary::dictation
