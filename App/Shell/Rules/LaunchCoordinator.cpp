#include "App/Shell/Rules/LaunchCoordinator.h"

namespace tessary::shell {

LaunchCoordinator::LaunchCoordinator(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}

void LaunchCoordinator::start() {
  if (started_) return;
  started_ = true;
  phase_ = Phase::ready;
  if (onPhaseChanged) onPhaseChanged();
  std::function<void()> work = startWork;  // taken now: a later assignment never runs
  post_([work = std::move(work)] {
    if (work) work();
  });
}

}  // namespace tessary::shell
