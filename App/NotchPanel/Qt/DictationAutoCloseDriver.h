// Closes a finished dictation's card by itself: follows the controller and
// the notch preferences, feeds the rule a snapshot after every change (on a
// later turn, once the change is stored), keeps one timer for the deadline
// and calls `close` when it passes. The deadline is re-checked against the
// continuous clock when the timer fires. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "App/Dictation/NotchPreferences.h"
#include "App/NotchPanel/DictationAutoClose.h"
#include "App/NotchPanel/PanelScheduler.h"
#include "Core/Runtime/Clock.h"

namespace tessary {

class RedesignPanelController;

class DictationAutoCloseDriver : public QObject {
  Q_OBJECT
 public:
  DictationAutoCloseDriver(RedesignPanelController* controller, NotchPreferences& preferences,
                           std::shared_ptr<Clock> clock, std::shared_ptr<PanelScheduler> scheduler,
                           QObject* parent = nullptr);

  DictationAutoClose& rules() { return rules_; }
  // Re-applies the rule now and arms or clears the timer.
  void reevaluate();

  // Whether a session is still the application's current dictation; unset,
  // every tracked session is dropped at its next evaluation.
  std::function<bool(const NotchSessionID&)> isCurrent;
  // Closes the drawer (the host's hide).
  std::function<void()> close;
  // The session whose card this driver closed last.
  std::optional<NotchSessionID> autoClosedSession;

  // For tests: the deadline the timer waits for.
  const std::optional<DictationAutoClose::Instant>& timerDeadline() const { return timerDeadline_; }

 private:
  DictationAutoClose::Panel snapshot() const;
  bool sessionIsCurrent(const NotchSessionID& session) const;
  void scheduleReevaluate();
  void armTimer();
  void timerFired();

  DictationAutoClose rules_;
  QPointer<RedesignPanelController> controller_;
  NotchPreferences& preferences_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<PanelScheduler> scheduler_;
  PanelScheduler::Handle timer_;
  std::optional<DictationAutoClose::Instant> timerDeadline_;
  ChangeObservers::Token preferencesToken_;
  bool reevaluatePending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessary
