// Call detection's reported calls and the demonstration switches that drive
// the meeting road, the call offer and the panel without anyone at the keys.
#include <cstdio>

#include "App/MeetingLifecycle/DemoSwitches.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/Qt/ClockSleep.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "App/AppModel/Qt/PoolTask.h"

namespace tessary {

void AppDelegate::handleDetectedCall(const std::string& displayName, lifecycle::CallBasis basis) {
  const std::string autoArm = env_.startUp.meetingAutoArm ? env_.startUp.meetingAutoArm() : std::string();
  switch (lifecycle::decideDetectedCall(autoArm, basis, isMeetingActive(), !ownership_.isFree())) {
    case lifecycle::CallDecision::ignore:
      return;
    case lifecycle::CallDecision::startNow:
      (void)startMeeting();  // the start shows its own refusals
      return;
    case lifecycle::CallDecision::offer:
      if (env_.startUp.showMeetingOffer) return env_.startUp.showMeetingOffer(displayName);
      return showMeetingOffer(displayName);
  }
}

void AppDelegate::demoLine(const std::string& line) {
  if (env_.startUp.demoOutput) return env_.startUp.demoOutput(line);
  const std::string text = line + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void AppDelegate::applyDemoSwitches() {
  const lifecycle::DemoSwitches switches = lifecycle::parseDemoSwitches(env_.startUp.arguments);
  if (env_.panel && switches.panelFloat) {
    env_.panel->setMode(*switches.panelFloat);
    env_.panel->setAppLabel("Mail");
    env_.panel->setPhase(DictatePhase::listening);
    env_.panel->setElapsed("0:07");
    if (env_.showPanel) env_.showPanel();
  }
  if (env_.panel && switches.panelIdle) {
    env_.panel->setMode(RedesignPanel::Mode::dictate);
    env_.panel->setAppLabel("Mail");
    env_.panel->setElapsed("0:22");
    env_.panel->setPhase(DictatePhase::idle);
    if (env_.showPanel) env_.showPanel();
  }
  if (switches.meetingSeconds) {
    env_.demoMeeting = true;  // a failed start writes its message instead of an alert
    Run run;
    run.task = std::make_shared<QCoro::Task<>>(runDemoMeeting(*switches.meetingSeconds, switches.ambient));
    demoTask_ = std::move(run);
  } else if (switches.offer) {
    Run run;
    run.task = std::make_shared<QCoro::Task<>>(runDemoOffer());
    demoTask_ = std::move(run);
  }
}

QCoro::Task<> AppDelegate::runDemoMeeting(double seconds, bool ambient) {
  QPointer<AppDelegate> self(this);
  auto clock = env_.clock;
  const std::stop_token never;
  auto sleep = [clock, never](double s) {
    return lifecycle::sleepOnClock(clock, ClockKind::continuous,
                                   std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s)),
                                   never);
  };
  co_await sleep(4);
  if (!self) co_return;
  demoLine("DEMO-MEETING starting capture…");
  (void)startMeeting();
  co_await sleep(1.5);
  if (!self) co_return;
  const std::string documentID = meetingDocID_.value_or("nil");
  demoLine("DEMO-MEETING doc=" + documentID + " active=" + (isMeetingActive() ? "true" : "false") +
           " — capturing " + std::to_string(static_cast<long long>(seconds)) + "s");
  co_await sleep(seconds);
  if (!self) co_return;
  if (ambient) {
    demoLine("DEMO-MEETING ambient → Summarize so far…");
    std::string answer;
    if (env_.ambientAction && meetingDocID_) {
      auto ask = env_.ambientAction;
      const std::string id = *meetingDocID_;
      auto run = app::onPool([ask, id] {
        try {
          return ask("Summarize so far", id);
        } catch (const std::exception& error) {
          return std::string(error.what());
        }
      });
      answer = co_await std::move(run);
      if (!self) co_return;
    }
    std::string oneLine;
    for (const char c : answer) {
      if (c == '\n') {
        oneLine += " | ";
      } else {
        oneLine += c;
      }
    }
    demoLine("DEMO-MEETING ambient result: " + oneLine);
  }
  demoLine("DEMO-MEETING stopping → summarizing + extracting…");
  stopMeeting();
  co_await sleep(80);
  if (!self) co_return;
  demoLine("DEMO-MEETING done doc=" + documentID);
  if (env_.startUp.quit) env_.startUp.quit();
}

QCoro::Task<> AppDelegate::runDemoOffer() {
  QPointer<AppDelegate> self(this);
  auto pause = lifecycle::sleepOnClock(env_.clock, ClockKind::continuous, std::chrono::seconds(2), {});
  co_await std::move(pause);
  if (!self) co_return;
  if (env_.startUp.showMeetingOffer) co_return env_.startUp.showMeetingOffer(std::nullopt);
  showMeetingOffer(std::nullopt);
}

void AppDelegate::showMeetingOffer(const std::optional<std::string>& appName) {
  renewNotchSession();
  std::optional<std::string> title = appName;
  if (!title && env_.frontApplicationName) title = env_.frontApplicationName();
  if (env_.panel) {
    env_.panel->setMode(RedesignPanel::Mode::ambient);
    env_.panel->setOffering(true);
    env_.panel->setMeetingTitle(QString::fromStdString(title.value_or("Meeting") + " call"));
    QPointer<AppDelegate> self(this);
    env_.panel->onStartScribe = [self] {
      if (self) self->startScribeFromOffer();
    };
    env_.panel->onDismissOffer = [self] {
      if (self) self->dismissOffer();
    };
  }
  if (env_.showPanel) env_.showPanel();
  if (offerDismiss_) offerDismiss_->cancel();
  Run run;
  run.task = std::make_shared<QCoro::Task<>>(runOfferDismiss(run.stop->get_token()));
  offerDismiss_ = std::move(run);
}

QCoro::Task<> AppDelegate::runOfferDismiss(std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto wait = lifecycle::sleepOnClock(env_.clock, ClockKind::continuous, std::chrono::seconds(20), stop);
  if (!co_await std::move(wait) || !self) co_return;
  if (env_.panel && env_.panel->offering()) dismissOffer();
}

void AppDelegate::startScribeFromOffer() {
  if (offerDismiss_) offerDismiss_->cancel();
  (void)startMeeting();
  if (isMeetingBusy()) {
    if (env_.panel) env_.panel->setOffering(false);
    return;
  }
  const auto reason = combinedBusyReason();
  if (!reason) return dismissOffer();
  if (!env_.panel) return;
  env_.panel->setOffering(false);
  env_.panel->setMode(RedesignPanel::Mode::dictate);
  env_.panel->setPhase(DictatePhase::unavailable);
  env_.panel->setNote(QString::fromStdString(*reason));
}

void AppDelegate::dismissOffer() {
  if (offerDismiss_) offerDismiss_->cancel();
  offerDismiss_.reset();
  if (env_.panel) env_.panel->setOffering(false);
  if (!isMeetingActive() && env_.hidePanel) env_.hidePanel();
}

QCoro::Task<> AppDelegate::demoFinished() { return awaitRun(demoTask_); }

}  // namespace tessary
