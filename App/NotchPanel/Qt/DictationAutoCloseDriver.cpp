#include "App/NotchPanel/Qt/DictationAutoCloseDriver.h"

#include "App/NotchPanel/Qt/RedesignPanelController.h"

namespace tessary {

DictationAutoCloseDriver::DictationAutoCloseDriver(RedesignPanelController* controller, NotchPreferences& preferences,
                                                   std::shared_ptr<Clock> clock,
                                                   std::shared_ptr<PanelScheduler> scheduler, QObject* parent)
    : QObject(parent),
      controller_(controller),
      preferences_(preferences),
      clock_(std::move(clock)),
      scheduler_(std::move(scheduler)) {
  connect(controller, &RedesignPanelController::changed, this, &DictationAutoCloseDriver::scheduleReevaluate);
  preferencesToken_ = preferences_.observeWillChange([this] { scheduleReevaluate(); });
}

// Preference notifications come before the value is stored, and controller
// changes arrive in bursts: one evaluation on the next turn sees them all.
void DictationAutoCloseDriver::scheduleReevaluate() {
  if (reevaluatePending_) return;
  reevaluatePending_ = true;
  std::weak_ptr<bool> alive = alive_;
  scheduler_->post([this, alive] {
    if (alive.expired()) return;
    reevaluatePending_ = false;
    reevaluate();
  });
}

DictationAutoClose::Panel DictationAutoCloseDriver::snapshot() const {
  DictationAutoClose::Panel panel;
  if (!controller_) return panel;
  const auto& c = *controller_;
  panel.mode = c.mode();
  panel.presented = c.presented();
  panel.collapsed = c.collapsed();
  panel.phase = c.phase();
  panel.note = c.note().toStdString();
  if (c.result()) panel.wasInserted = c.result()->wasInserted;
  panel.hasReplacement = c.replacement().has_value();
  panel.isTransforming = c.isTransforming();
  panel.actedOn = c.resultActedOn();
  panel.pointerInside = c.pointerInside();
  return panel;
}

bool DictationAutoCloseDriver::sessionIsCurrent(const NotchSessionID& session) const {
  return isCurrent && isCurrent(session);
}

void DictationAutoCloseDriver::reevaluate() {
  if (rules_.session() && !sessionIsCurrent(*rules_.session())) rules_.drop();
  rules_.update(snapshot(), preferences_.afterDictation(), clock_->continuousNow());
  armTimer();
}

void DictationAutoCloseDriver::armTimer() {
  const auto& deadline = rules_.deadline();
  if (!deadline) {
    timer_.reset();
    timerDeadline_.reset();
    return;
  }
  if (timerDeadline_ == deadline) return;
  timer_.reset();
  timerDeadline_ = deadline;
  auto left = std::max(*deadline - clock_->continuousNow(), std::chrono::nanoseconds::zero());
  auto delay = std::chrono::ceil<std::chrono::milliseconds>(left);
  std::weak_ptr<bool> alive = alive_;
  timer_ = scheduler_->schedule(delay, [this, alive] {
    if (!alive.expired()) timerFired();
  });
}

void DictationAutoCloseDriver::timerFired() {
  timer_.reset();
  timerDeadline_.reset();
  auto panel = snapshot();
  auto behavior = preferences_.afterDictation();
  auto now = clock_->continuousNow();
  const auto& session = rules_.session();
  if (session && rules_.deadline() && now >= *rules_.deadline() && DictationAutoClose::countdown(behavior, panel)) {
    rules_.finishCountdown();
    if (sessionIsCurrent(*session)) {
      autoClosedSession = *session;
      if (close) close();
      return;
    }
  }
  reevaluate();
}

}  // namespace tessary
