// The meeting's start, its start task, the audio-session link, the elapsed
// timer, the panel view, stop and cancel.
#include <cstdio>

#include "App/AppModel/Qt/PoolTask.h"
#include "App/MeetingLifecycle/MeetingStartRules.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/Qt/ClockSleep.h"
#include "App/MeetingLifecycle/RequiredModelsGate.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "Core/Log/Log.h"

namespace tessary {

using lifecycle::MeetingPhase;
using MeetingJob = capture::MeetingJob;

namespace {
constexpr const char* kModelsMissing =
    "Tessary needs all of its on-device AI models before it can do this. Download them first.";
constexpr const char* kVocabularyUnreadable =
    "Your vocabulary couldn’t be read — recording without your custom terms.";
constexpr const char* kNotRecordingYet = "The meeting hasn’t started recording yet.";
}  // namespace

std::optional<std::string> AppDelegate::startMeeting(std::optional<std::string> title,
                                                     std::shared_ptr<const lifecycle::MeetingPreparation> preparation,
                                                     std::optional<std::string> eventKey) {
  if (auto refusal = lifecycle::meetingStartPhaseRefusal(phase_.get())) return refusal;
  if (!lifecycle::passRequiredModelsGate(env_.requiredModelsReady)) {
    if (env_.activateApplication) env_.activateApplication();
    routes_.request(lifecycle::ModelsRequiredRoute{app::ModelGatedAction::meeting}, true);
    return kModelsMissing;
  }
  if (refuseIfCaptureBusy(RedesignPanel::Mode::ambient)) {
    return combinedBusyReason().value_or("Another capture is running.");
  }

  pendingMeetingTitle_ = lifecycle::pendingMeetingTitle(title);
  pendingMeetingContext_ = preparation && preparation->hasContent() ? std::move(preparation) : nullptr;
  activeMeetingEventKey_ = std::move(eventKey);
  setMeetingPhase(MeetingPhase::starting);
  meetingStartedAt_ = monotonicNow();
  jobs_.createJob(lifecycle::meetingDisplayTitle(pendingMeetingTitle_));
  presentAmbientMeeting();

  auto run = std::make_shared<StartRun>();
  meetingStartTask_ = run;
  run->task = std::make_shared<QCoro::Task<>>(runStart(run, run->stop->get_token()));
  return std::nullopt;
}

QCoro::Task<> AppDelegate::runStart(std::shared_ptr<StartRun> run, std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto services = env_.services;
  auto readVocabulary = app::onPool([services] { return services->vocabulary(); });
  VocabularySnapshot vocabulary = co_await std::move(readVocabulary);
  if (!self) co_return;
  activeMeetingVocabulary_ = vocabulary;
  if (!vocabulary.isAvailable() && env_.panel) env_.panel->setNote(QString::fromUtf8(kVocabularyUnreadable));

  std::shared_ptr<lifecycle::MeetingRecording> pair = (meeting(), meeting_);
  std::optional<std::string> documentID;
  std::exception_ptr failure;
  try {
    auto start = app::onPool([pair, vocabulary] { return pair->start(vocabulary); });
    documentID = co_await std::move(start);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;

  if (documentID) {
    meetingDocID_ = documentID;
    auto audio = env_.audio;
    auto readSession = app::onPool([audio] { return audio->sessionID(); });
    const std::optional<std::string> sessionID = co_await std::move(readSession);
    if (!self) co_return;
    jobs_.bindJob(*documentID, sessionID);
    linkAudioSession(*documentID);
    if (pendingMeetingTitle_ && !pendingMeetingTitle_->empty()) {
      const std::string title = *pendingMeetingTitle_;
      const std::string id = *documentID;
      auto writeTitle = app::onPool([services, id, title] {
        try {
          services->writeTitleOverride(id, title);
        } catch (const std::exception&) {
          // The automatic titling may then retitle the meeting.
        }
      });
      co_await std::move(writeTitle);
      if (!self) co_return;
    }
    if (pendingMeetingContext_) {
      auto preparation = pendingMeetingContext_;
      const std::string id = *documentID;
      auto save = app::onPool([services, preparation, id] {
        try {
          services->savePreparation(*preparation, id);
        } catch (const std::exception&) {
          // The store logs its own failure.
        }
      });
      co_await std::move(save);
      if (!self) co_return;
    }
    if (phase_.get() == MeetingPhase::starting) setMeetingPhase(MeetingPhase::active);
    run->documentID = documentID;
    co_return;
  }

  pendingMeetingContext_.reset();
  closeMeetingPanel();
  lifecycle::StartFailureTexts texts;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    texts = lifecycle::startFailureTexts(error);
  } catch (...) {
    texts = lifecycle::startFailureTexts(std::runtime_error("unknown error"));
  }
  jobs_.update([&](MeetingJob& job) { job.fail(MeetingJob::FailedStage::starting, texts.reason, texts.recovery); });
  if (env_.demoMeeting) {
    const std::string line = lifecycle::demoMeetingErrorLine(texts.message);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  } else if (env_.errors) {
    env_.errors->present(texts.message);  // modal: returns once dismissed
  }
  if (!self) co_return;
  if (phase_.get() == MeetingPhase::starting) returnToIdle();
}

void AppDelegate::linkAudioSession(const std::string& documentID) {
  if (audioSessionLinkTask_) audioSessionLinkTask_->cancel();
  Run run;
  run.task = std::make_shared<QCoro::Task<>>(runAudioSessionLink(documentID, run.stop->get_token()));
  audioSessionLinkTask_ = std::move(run);
}

QCoro::Task<> AppDelegate::runAudioSessionLink(std::string documentID, std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto audio = env_.audio;
  auto clock = env_.clock;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (stop.stop_requested()) co_return;
    auto readSession = app::onPool([audio] { return audio->sessionID(); });
    const std::optional<std::string> sessionID = co_await std::move(readSession);
    if (!self || stop.stop_requested()) co_return;
    if (sessionID) {
      const auto& job = jobs_.meetingJob();
      if (job && job->documentID() == documentID && !job->audioSessionID) {
        jobs_.update([&](MeetingJob& changed) { changed.audioSessionID = sessionID; });
      }
      co_return;
    }
    auto sleep = lifecycle::sleepOnClock(clock, ClockKind::continuous, std::chrono::milliseconds(100), stop);
    if (!co_await std::move(sleep) || !self) co_return;
  }
}

void AppDelegate::presentAmbientMeeting() {
  renewNotchSession();
  if (env_.panel) {
    env_.panel->setMode(RedesignPanel::Mode::ambient);
    env_.panel->setOffering(false);
    env_.panel->setMeetingTitle(QString::fromStdString(lifecycle::meetingDisplayTitle(pendingMeetingTitle_)));
    env_.panel->setAmbientResult({});
    env_.panel->setPhase(DictatePhase::listening);
    QPointer<AppDelegate> self(this);
    env_.panel->onAmbientAction = [self](const QString& action) {
      if (self) self->runAmbientAction(action);
    };
  }
  if (env_.showPanel) env_.showPanel();
  const auto startedAt = meetingStartedAt_.value_or(monotonicNow());
  if (meetingTimer_) meetingTimer_->cancel();
  Run run;
  run.task = std::make_shared<QCoro::Task<>>(runMeetingTimer(startedAt, run.stop->get_token()));
  meetingTimer_ = std::move(run);
}

QCoro::Task<> AppDelegate::runMeetingTimer(std::chrono::nanoseconds startedAt, std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  auto clock = env_.clock;
  while (self && flags_.isMeetingActive && !stop.stop_requested()) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(monotonicNow() - startedAt).count();
    if (env_.panel) env_.panel->setElapsed(QString::fromStdString(lifecycle::meetingElapsedText(seconds)));
    auto sleep = lifecycle::sleepOnClock(clock, ClockKind::continuous, std::chrono::seconds(1), stop);
    if (!co_await std::move(sleep)) co_return;
  }
}

void AppDelegate::closeMeetingPanel() {
  if (meetingTimer_) meetingTimer_->cancel();
  meetingTimer_.reset();
  if (env_.panel) env_.panel->onAmbientAction = nullptr;
  if (env_.hidePanel) env_.hidePanel();
}

void AppDelegate::runAmbientAction(const QString& action) {
  if (env_.panel && env_.panel->runningAction()) return;  // one at a time
  if (ambientActionTask_ && !ambientActionTask_->task->isReady()) return;
  if (!meetingDocID_) {
    if (env_.panel) env_.panel->setAmbientResult(QString::fromUtf8(kNotRecordingYet));
    return;
  }
  if (env_.panel) env_.panel->setRunningAction(action);
  Run run;
  run.task = std::make_shared<QCoro::Task<>>(runAmbient(action.toStdString(), *meetingDocID_, run.stop->get_token()));
  ambientActionTask_ = std::move(run);
}

QCoro::Task<> AppDelegate::runAmbient(std::string action, std::string documentID, std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  // The answer belongs to this meeting only: dropped once it ended or another records.
  auto stillThisMeeting = [&] {
    return self && !stop.stop_requested() && isMeetingActive() && meetingDocID_ == documentID && env_.panel;
  };
  auto show = [&](const std::string& text) {
    env_.panel->setAmbientResult(QString::fromStdString(text));
    env_.panel->setRunningAction(std::nullopt);
  };
  std::string answer;
  if (action == "Ask") {
    if (env_.panel) env_.panel->setAmbientResult("Listening for your question…");
    Utterance heard = co_await listenForUtterance(UtteranceField::recallQuestion);
    if (!self) co_return;
    if (heard.text.empty()) {
      if (stillThisMeeting()) {
        show(heard.issue ? heard.issue->sentence() : std::string("Didn't catch a question — try again."));
      }
      co_return;
    }
    if (env_.panel) env_.panel->setAmbientResult(QString::fromStdString("“" + heard.text + "”\n\nThinking…"));
    auto ask = env_.answerMeetingQuestion;
    const std::string question = heard.text;
    auto asking = app::onPool([ask, question, documentID] {
      try {
        return ask ? ask(question, documentID) : std::string();
      } catch (const std::exception& error) {
        return std::string(error.what());
      }
    });
    answer = co_await std::move(asking);
  } else {
    auto quick = env_.ambientAction;
    auto running = app::onPool([quick, action, documentID] {
      try {
        return quick ? quick(action, documentID) : std::string();
      } catch (const std::exception& error) {
        return std::string(error.what());
      }
    });
    answer = co_await std::move(running);
  }
  if (stillThisMeeting()) show(answer);
}

// ---- Stop and cancel

void AppDelegate::stopMeeting() {
  const MeetingPhase phase = phase_.get();
  if (phase != MeetingPhase::starting && phase != MeetingPhase::active) return;
  std::shared_ptr<StartRun> start = meetingStartTask_;
  setMeetingPhase(MeetingPhase::stopping);
  closeMeetingPanel();
  jobs_.update([](MeetingJob& job) { job.enter(MeetingJob::Stage::finalizingAudio()); });
  std::optional<double> duration;
  if (meetingStartedAt_) {
    duration = std::chrono::duration<double>(monotonicNow() - *meetingStartedAt_).count();
  }
  meetingStartedAt_.reset();
  auto droppedAudio = std::make_shared<std::int64_t>(0);
  Run run;
  run.task = std::make_shared<QCoro::Task<>>(runProcessing(start, duration, droppedAudio, run.stop->get_token()));
  meetingProcessingTask_ = std::move(run);
}

void AppDelegate::cancelMeeting() {
  jobs_.update([](MeetingJob& job) { job.enter(MeetingJob::Stage::cancelling()); });
  const bool wasStarting = phase_.get() == MeetingPhase::starting;
  std::shared_ptr<StartRun> start = meetingStartTask_;
  if (wasStarting) {
    setMeetingPhase(MeetingPhase::stopping);
    closeMeetingPanel();
    if (start) start->stop->request_stop();
  }
  if (meetingProcessingTask_) meetingProcessingTask_->cancel();
  Run run;
  run.task = std::make_shared<QCoro::Task<>>(runCancelFollowUp(wasStarting, wasStarting ? start : nullptr));
  cancelFollowUp_ = std::move(run);
}

QCoro::Task<> AppDelegate::runCancelFollowUp(bool wasStarting, std::shared_ptr<StartRun> start) {
  QPointer<AppDelegate> self(this);
  if (wasStarting) {
    if (start && start->task) co_await *start->task;
    if (!self) co_return;
    if (meetingStartTask_ == start) meetingStartTask_.reset();
    meetingDocID_.reset();
  }
  std::shared_ptr<lifecycle::MeetingRecording> pair = (meeting(), meeting_);
  auto cancel = app::onPool([pair] { pair->cancel(); });
  co_await std::move(cancel);
  if (!self) co_return;
  auto audio = env_.audio;
  auto count = app::onPool([audio] {
    return std::make_pair(audio->recordedSamples("you"), audio->recordedSamples("others"));
  });
  const auto [you, others] = co_await std::move(count);
  if (!self) co_return;
  jobs_.settleCancelledJob(you, others);
  if (wasStarting) returnToIdle();
}

QCoro::Task<> AppDelegate::meetingWorkFinished() {
  QPointer<AppDelegate> self(this);
  for (int round = 0; round < 8 && self; ++round) {
    bool waited = false;
    for (auto task : {meetingStartTask_ ? meetingStartTask_->task : nullptr,
                      meetingProcessingTask_ ? meetingProcessingTask_->task : nullptr,
                      cancelFollowUp_ ? cancelFollowUp_->task : nullptr}) {
      if (task && !task->isReady()) {
        co_await *task;
        waited = true;
        if (!self) co_return;
      }
    }
    if (!waited) co_return;
  }
}

}  // namespace tessary
