#include "App/MeetingLifecycle/AppRoutes.h"

#include <vector>

#include "Core/Domain/UUIDText.h"

namespace tessary::lifecycle {

AppRoutes& AppRoutes::shared() {
  static AppRoutes routes;
  return routes;
}

void AppRoutes::request(RouteDestination destination, bool replacesPending) {
  RouteRequest request{newUUIDText(), std::move(destination), replacesPending};
  if (replacesPending || !pending_) {
    pending_ = std::move(request);
    notify();
  }
  raise();
}

void AppRoutes::resolvePending(RouteResolver& model) {
  if (!pending_) return;
  const RouteDestination destination = pending_->destination;
  const RouteResolution answer = model.resolveRoute(destination);
  switch (answer.kind) {
    case RouteResolution::Kind::openNow:
      pending_.reset();
      notify();
      model.openRoute(destination);
      break;
    case RouteResolution::Kind::wait:
      break;
    case RouteResolution::Kind::unresolved:
      pending_.reset();
      unresolved_ = answer.message;
      notify();
      break;
  }
}

void AppRoutes::requestSearchFocus() {
  raise();
  ++searchFocusRequests_;
  notify();
}

void AppRoutes::setUnresolved(std::optional<std::string> message) {
  if (unresolved_ == message) return;
  unresolved_ = std::move(message);
  notify();
}

void AppRoutes::setRaiseWindow(std::function<void()> raise) { raiseWindow_ = std::move(raise); }

AppRoutes::ObserverID AppRoutes::observe(std::function<void()> changed) {
  const ObserverID id = nextObserver_++;
  observers_.emplace(id, std::move(changed));
  return id;
}

void AppRoutes::removeObserver(ObserverID id) { observers_.erase(id); }

void AppRoutes::raise() {
  if (raiseWindow_) raiseWindow_();
}

void AppRoutes::notify() {
  // An observer may resolve the pending request (and so notify again) or
  // remove itself: call a snapshot.
  std::vector<std::function<void()>> snapshot;
  for (const auto& [id, f] : observers_) snapshot.push_back(f);
  for (const auto& f : snapshot) f();
}

}  // namespace tessary::lifecycle
