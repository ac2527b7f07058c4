// Call detection's reported calls and the demonstration switches that drive
// the meeting road, the call offer and the panel without anyone at the keys.
#include <cstdio>

#include "App/Dictation/DictationController.h"
#include "App/Dictation/DictationDebugLog.h"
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
  // Each switch given runs on its own, in this order.
  auto start = [this](QCoro::Task<> task) { demoTasks_.push_back(runOf(std::move(task))); };
  if (env_.pill && switches.pill) {
    env_.pill->listen();
    if (env_.demo.showPill) env_.demo.showPill();
    start(runDemoPill());
  }
  if (env_.pill && switches.pillError) {
    env_.pill->listen();
    if (env_.demo.showPill) env_.demo.showPill();
    env_.pill->setState(dictation::DictationState::error("Dictation needs Microphone & Speech access"));
  }
  if (env_.demo.notch && switches.notch) {
    env_.demo.notch("listening", "");
    start(runDemoNotch());
  }
  if (env_.panel && switches.panelFloat) {
    env_.panel->setMode(*switches.panelFloat);
    env_.panel->setAppLabel("Mail");
    env_.panel->setPhase(DictatePhase::listening);
    env_.panel->setElapsed("0:07");
    if (env_.showPanel) env_.showPanel();
    start(runDemoPanelFloat());
  }
  if (env_.panel && switches.panelIdle) {
    env_.panel->setMode(RedesignPanel::Mode::dictate);
    env_.panel->setAppLabel("Mail");
    env_.panel->setElapsed("0:22");
    env_.panel->setPhase(DictatePhase::idle);
    if (env_.showPanel) env_.showPanel();
  }
  if (switches.liveDictateSeconds) start(runDemoLiveDictate(*switches.liveDictateSeconds, switches.keep));
  if (switches.meetingSeconds) {
    env_.demoMeeting = true;  // a failed start writes its message instead of an alert
    start(runDemoMeeting(*switches.meetingSeconds, switches.ambient));
  }
  if (switches.insertText) start(runDemoInsert(*switches.insertText));
  if (switches.offer) start(runDemoOffer());
  if (switches.recallQuestion) start(runDemoRecall(*switches.recallQuestion, switches.keep));
  if (switches.command) start(runDemoCommand(switches.command->first, switches.command->second, switches.keep));
}

// A cancelled or interrupted sleep is ignored: the next step runs anyway.
QCoro::Task<> AppDelegate::demoSleep(double seconds) {
  auto sleeping = lifecycle::sleepOnClock(
      env_.clock, ClockKind::continuous,
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)), {});
  co_await std::move(sleeping);
}

QCoro::Task<> AppDelegate::runDemoPill() {
  QPointer<AppDelegate> self(this);
  co_await demoSleep(2.5);
  if (!self || !env_.pill) co_return;
  env_.pill->beginTranscribing();
  co_await demoSleep(3);
  if (!self || !env_.pill) co_return;
  env_.pill->setDidFallBackToClipboard(false);
  env_.pill->setState(dictation::DictationState::success("Could you send me the report by Friday?"));
}

QCoro::Task<> AppDelegate::runDemoNotch() {
  QPointer<AppDelegate> self(this);
  std::string caption;
  for (const auto& word : lifecycle::demoWords("Could you please send me the quarterly report by Friday morning")) {
    caption += (caption.empty() ? "" : " ") + word;
    env_.demo.notch("listening", caption);
    co_await demoSleep(0.28);
    if (!self) co_return;
  }
  env_.demo.notch("done", caption);
  co_await demoSleep(3);
}

QCoro::Task<> AppDelegate::runDemoPanelFloat() {
  QPointer<AppDelegate> self(this);
  std::string caption;
  for (const auto& word : lifecycle::demoWords("Could you please send me the quarterly report by Friday")) {
    if (!env_.panel) co_return;
    caption += (caption.empty() ? "" : " ") + word;
    env_.panel->setCaption(QString::fromStdString(caption));
    env_.panel->setPhase(DictatePhase::inserting);
    co_await demoSleep(0.24);
    if (!self) co_return;
  }
  co_await demoSleep(5);
}

QCoro::Task<> AppDelegate::runDemoLiveDictate(double seconds, bool keep) {
  QPointer<AppDelegate> self(this);
  dictation::dictationDebugLog("### --demo-live-dictate " + lifecycle::demoSecondsText(seconds) +
                               "s — warming, then capturing. SPEAK NOW.");
  co_await demoSleep(2);
  if (!self) co_return;
  toggleDictation();  // as the dictation key does: starts when the microphone is free
  co_await demoSleep(seconds);
  if (!self) co_return;
  stopDictation();
  co_await demoSleep(4);
  if (!self) co_return;
  dictation::dictationDebugLog("### --demo-live-dictate done");
  if (!keep && env_.startUp.quit) env_.startUp.quit();
}

QCoro::Task<> AppDelegate::runDemoInsert(std::string text) {
  QPointer<AppDelegate> self(this);
  co_await demoSleep(7);  // time to put the cursor into another application's field
  if (!self) co_return;
  auto services = env_.dictationServices;
  const bool trusted = services && services->accessibilityTrusted();
  const auto front = env_.frontApplicationName ? env_.frontApplicationName() : std::nullopt;
  demoLine(std::string("DEMO-INSERT canInsert=") + (trusted ? "true" : "false") + " target=" + front.value_or("?"));
  if (services) {
    services->resetTyped();
    services->typeLive(lifecycle::demoInsertFirstStep(text));
  }
  co_await demoSleep(0.5);
  if (!self) co_return;
  if (services) services->typeLive(text);  // types only what is new
  co_await demoSleep(2);
  if (!self) co_return;
  demoLine("DEMO-INSERT done");
  if (env_.startUp.quit) env_.startUp.quit();
}

QCoro::Task<> AppDelegate::runDemoRecall(std::string question, bool keep) {
  QPointer<AppDelegate> self(this);
  co_await demoSleep(2);
  if (!self) co_return;
  recallHistory_.clear();
  co_await askRecall(question);
  if (!self || !env_.panel) co_return;
  demoLine("DEMO-RECALL answer: " + env_.panel->recallAnswer().toStdString() +
           "\nDEMO-RECALL source: " + env_.panel->recallSource().toStdString());
  if (keep) co_return;
  co_await demoSleep(2);
  if (self && env_.startUp.quit) env_.startUp.quit();
}

QCoro::Task<> AppDelegate::runDemoCommand(std::string text, std::string instruction, bool keep) {
  QPointer<AppDelegate> self(this);
  co_await demoSleep(2);
  if (!self) co_return;
  const CapturedSelection selection{text, text};
  auto rewriting = runCommand(selection, instruction, false);  // shown, never typed
  co_await std::move(rewriting);
  if (!self || !env_.panel) co_return;
  demoLine("DEMO-COMMAND status: " + env_.panel->commandStatus().toStdString());
  if (keep) co_return;
  co_await demoSleep(2);
  if (self && env_.startUp.quit) env_.startUp.quit();
}

QCoro::Task<> AppDelegate::runDemoMeeting(double seconds, bool ambient) {
  QPointer<AppDelegate> self(this);
  co_await demoSleep(4);
  if (!self) co_return;
  demoLine("DEMO-MEETING starting capture…");
  (void)startMeeting();
  co_await demoSleep(1.5);
  if (!self) co_return;
  const std::string documentID = meetingDocID_.value_or("nil");
  demoLine("DEMO-MEETING doc=" + documentID + " active=" + (isMeetingActive() ? "true" : "false") +
           " — capturing " + std::to_string(static_cast<long long>(seconds)) + "s");
  co_await demoSleep(seconds);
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
  co_await demoSleep(80);
  if (!self) co_return;
  demoLine("DEMO-MEETING done doc=" + documentID);
  if (env_.startUp.quit) env_.startUp.quit();
}

QCoro::Task<> AppDelegate::runDemoOffer() {
  QPointer<AppDelegate> self(this);
  co_await demoSleep(2);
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

QCoro::Task<> AppDelegate::demoFinished() {
  QPointer<AppDelegate> self(this);
  const std::vector<Run> runs = demoTasks_;
  for (const auto& run : runs) {
    co_await awaitRun(run);
    if (!self) co_return;
  }
}

}  // namespace tessary
