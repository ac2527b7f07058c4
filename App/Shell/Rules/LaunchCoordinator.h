// The launch work that waits for the first-run flow (recovering interrupted
// meetings, call detection, the index migration, …) runs exactly once per
// process: at launch when the flow is not due, or when the flow finishes,
// whichever asks first. Main thread only.
#pragma once

#include <functional>

namespace tessary::shell {

class LaunchCoordinator {
 public:
  enum class Phase { awaitingConsent, ready };

  // `post` runs a function later on the main thread (the work never runs
  // inside start()).
  explicit LaunchCoordinator(std::function<void(std::function<void()>)> post);

  // The deferred work, set by the application delegate before it may start.
  std::function<void()> startWork;

  // Runs the work once; later calls do nothing.
  void start();

  Phase phase() const { return phase_; }
  std::function<void()> onPhaseChanged;

 private:
  std::function<void(std::function<void()>)> post_;
  bool started_ = false;
  Phase phase_ = Phase::awaitingConsent;
};

}  // namespace tessary::shell
