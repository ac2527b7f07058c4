// Start-up in its fixed order, the deferred launch work, the launch model
// check, the start-up index task, the quit participants, the last steps
// before the process ends, and the panel's callbacks.
#include <QCoreApplication>

#include <condition_variable>
#include <mutex>

#include "App/AppModel/Qt/PoolTask.h"
#include "App/Dictation/HotkeyManager.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/Qt/ClockSleep.h"
#include "App/MeetingLifecycle/RequiredModelsGate.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "App/Shell/Rules/LaunchCoordinator.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/ThreadPool.h"

namespace tessary {

using lifecycle::MeetingPhase;

namespace {
void startupLine(const std::string& text) { log::line("startup", text); }
constexpr auto kPoll = std::chrono::milliseconds(100);
}  // namespace

bool AppDelegate::firstRunDone() const {
  const auto& s = env_.startUp;
  if (s.forcesOnboarding) return false;
  return s.skipsOnboarding || (s.onboardingDone && s.onboardingDone());
}

void AppDelegate::applicationDidFinishLaunching() {
  auto& s = env_.startUp;
  QPointer<AppDelegate> self(this);
  // Queued work holds the delegate weakly and does nothing once it is gone.
  auto queue = [this, self](std::function<void(AppDelegate&)> work) {
    deferredLaunchWork_.push_back([self, work = std::move(work)] {
      if (self) work(*self);
    });
  };
  auto run = [](const std::function<void()>& hook) {
    if (hook) hook();
  };

  if (!s.isTestProcess) run(s.installNotificationsAndReminders);
  run(s.observeRaiseRequests);
  if (s.startAutoExport) s.startAutoExport([self] { return self && self->isMeetingActive(); });
  run(s.watchRequiredModels);
  if (env_.hotkeys) bindHotkeys(*env_.hotkeys);
  run(s.bindHotkeys);
  bindPanelCallbacks();
  if (s.installEscMonitors) {
    s.installEscMonitors();
  } else {
    installEscMonitors();
  }
  queue([](AppDelegate& d) { d.recoverInterruptedMeetings(); });
  run(s.observeApplicationActivation);
  queue([](AppDelegate& d) {
    if (d.env_.startUp.startHotkeyMonitors) d.env_.startUp.startHotkeyMonitors();
  });
  run(s.installCallDetectionHooks);
  queue([](AppDelegate& d) {
    if (d.env_.startUp.startCallDetection) d.env_.startUp.startCallDetection();
  });
  audioOwner_.setExternalCaptureBusy(externalCaptureProbe());
  registerEraseHandlers();
  queue([](AppDelegate& d) {
    Run task;
    task.task = std::make_shared<QCoro::Task<>>(d.runLaunchModelCheck(task.stop->get_token()));
    d.prewarmTask_ = std::move(task);
  });
  run(s.installIndexFailureReporter);
  queue([](AppDelegate& d) {
    Run task;
    task.task = std::make_shared<QCoro::Task<>>(d.runStartUpIndex());
    d.startUpIndexTask_ = std::move(task);
  });
  run(s.applyDemoSwitches);
  applyDemoSwitches();

  if (!env_.launchCoordinator) return;
  env_.launchCoordinator->startWork = [self] {
    if (self) self->runDeferredLaunchWork();
  };
  if (s.forcesOnboarding) return;  // the first-run flow starts the coordinator when it completes
  if (firstRunDone()) env_.launchCoordinator->start();
}

void AppDelegate::runDeferredLaunchWork() {
  std::vector<std::function<void()>> work = std::move(deferredLaunchWork_);
  deferredLaunchWork_.clear();
  for (const auto& step : work) step();
  registerTerminationParticipants();
}

QCoro::Task<> AppDelegate::runLaunchModelCheck(std::stop_token stop) {
  QPointer<AppDelegate> self(this);
  const StartUpServices s = env_.startUp;
  if (s.registerResources) {
    auto registering = app::onPool([s] { s.registerResources(); });
    co_await std::move(registering);
    if (!self) co_return;
  }
  auto settle = lifecycle::sleepOnClock(env_.clock, ClockKind::continuous, std::chrono::milliseconds(300), stop);
  co_await std::move(settle);  // a cancelled sleep goes on at once
  if (!self) co_return;
  const std::string language = s.dictationLanguage ? s.dictationLanguage() : std::string();
  if (s.modelUpdateIsDue && s.modelUpdateIsDue(language)) {
    if (s.launchCheckStartsDownloads && s.startModelUpdate) s.startModelUpdate(language);
  } else if (firstRunDone() && !lifecycle::requiredModelsConfirmed()) {
    auto requiredReady = env_.requiredModelsReady;
    auto read = app::onPool([requiredReady] { return requiredReady && requiredReady(); });
    const bool ready = co_await std::move(read);
    if (!self) co_return;
    lifecycle::setRequiredModelsConfirmed(ready);
    if (!ready && s.launchCheckStartsDownloads && s.startRequiredModelsDownload) s.startRequiredModelsDownload();
  }
  if (!s.speechModelReady || !s.speechModelReady(language)) {
    modelReady_ = false;
    co_return;
  }
  const std::string warmLanguage = s.dictationLanguage ? s.dictationLanguage() : language;
  auto warm = app::onPool([s, warmLanguage] { return s.warmSpeechModel && s.warmSpeechModel(warmLanguage); });
  const bool warmed = co_await std::move(warm);
  if (!self) co_return;
  modelReady_ = warmed;
}

QCoro::Task<> AppDelegate::runStartUpIndex() {
  QPointer<AppDelegate> self(this);
  const StartUpServices s = env_.startUp;
  // Each step logs and keeps its own failures; the task goes on regardless.
  auto steps = app::onPool([s] {
    auto guarded = [](const char* what, const std::function<void()>& step) {
      try {
        if (step) step();
      } catch (const std::exception& error) {
        startupLine(std::string(what) + " failed: " + error.what());
      }
    };
    guarded("title reconciliation", s.reconcileInterruptedRenames);
    guarded("pending index retry", [&] {
      if (!s.retryPendingIndex) return;
      const auto [retried, failing] = s.retryPendingIndex();
      if (retried > 0) {
        startupLine("retried " + std::to_string(retried) + " pending index failure(s); " + std::to_string(failing) +
                    " still failing");
      }
    });
    guarded("resource registration", s.registerResources);
    guarded("memory backfill", s.backfillMemory);
    guarded("chunk migration", [&] {
      if (!s.migrateChunks) return;
      const auto [rebuilt, failed] = s.migrateChunks();
      const int chunks = s.chunksWritten ? s.chunksWritten() : 0;
      if (rebuilt > 0) {
        log::line("ChunkIndexer", "built " + std::to_string(chunks) + " chunk(s) across " + std::to_string(rebuilt) +
                                      " document(s)");
      }
      if (failed > 0) {
        log::line("ChunkIndexer",
                  "startup migration: " + std::to_string(failed) + " document(s) failed and remain queued");
      }
    });
    guarded("representation migration", [&] {
      if (!s.migrateDocReps) return;
      const auto [built, failed] = s.migrateDocReps();
      if (built > 0) log::line("DocRepIndexer", "built " + std::to_string(built) + " document representation(s)");
      if (failed > 0) {
        log::line("DocRepIndexer", "startup migration: " + std::to_string(failed) + " representation(s) failed");
      }
    });
  });
  co_await std::move(steps);
}

QCoro::Task<> AppDelegate::prewarmFinished() { return awaitRun(prewarmTask_); }

QCoro::Task<> AppDelegate::startUpIndexFinished() { return awaitRun(startUpIndexTask_); }

// ---- Quitting

void AppDelegate::registerTerminationParticipants() {
  if (!env_.terminationCoordinator) return;
  QPointer<AppDelegate> self(this);
  shell::TerminationWork meeting;
  meeting.describe = [] { return std::string("finishing your recording"); };
  meeting.isActive = [self] { return self && self->isMeetingBusy(); };
  meeting.settle = [self](std::stop_token, std::function<void(shell::Settlement)> done) {
    if (!self) return done(shell::Settlement::durable());
    auto task = std::make_shared<QCoro::Task<>>(self->settleMeeting(std::move(done)));
    (void)task;
  };
  shell::TerminationWork dictation;
  dictation.describe = [] { return std::string("saving your dictation"); };
  dictation.isActive = [self] { return self && !self->captureOwnership().isFree(); };
  dictation.settle = [self](std::stop_token, std::function<void(shell::Settlement)> done) {
    if (!self) return done(shell::Settlement::durable());
    auto task = std::make_shared<QCoro::Task<>>(self->settleDictation(std::move(done)));
    (void)task;
  };
  shell::TerminationWork vault;
  vault.describe = [] { return std::string("finishing work on your data"); };
  lifecycle::AudioOwner* owner = &audioOwner_;
  vault.isActive = [owner] {
    const auto held = owner->held();
    return held && lifecycle::isDataOperation(held->holder);
  };
  vault.settle = [self](std::stop_token, std::function<void(shell::Settlement)> done) {
    if (!self) return done(shell::Settlement::durable());
    auto task = std::make_shared<QCoro::Task<>>(self->settleWholeVault(std::move(done)));
    (void)task;
  };
  env_.terminationCoordinator->registerWork("meeting", std::move(meeting));
  env_.terminationCoordinator->registerWork("dictation", std::move(dictation));
  env_.terminationCoordinator->registerWork("wholeVault", std::move(vault));
}

QCoro::Task<> AppDelegate::settleMeeting(std::function<void(shell::Settlement)> done) {
  QPointer<AppDelegate> self(this);
  if (!isMeetingBusy()) co_return done(shell::Settlement::durable());
  stopMeeting();
  std::stop_source never;
  for (int poll = 0; poll < 200 && self && self->isMeetingBusy(); ++poll) {
    auto sleep = lifecycle::sleepOnClock(env_.clock, ClockKind::continuous, kPoll, never.get_token());
    co_await std::move(sleep);
  }
  if (self && self->isMeetingBusy()) co_return done(shell::Settlement::failed("the recording was still being written"));
  done(shell::Settlement::durable());
}

QCoro::Task<> AppDelegate::settleDictation(std::function<void(shell::Settlement)> done) {
  QPointer<AppDelegate> self(this);
  if (ownership_.isFree()) co_return done(shell::Settlement::durable());
  stopDictation();
  std::stop_source never;
  for (int poll = 0; poll < 150 && self && !self->ownership_.isFree(); ++poll) {
    auto sleep = lifecycle::sleepOnClock(env_.clock, ClockKind::continuous, kPoll, never.get_token());
    co_await std::move(sleep);
  }
  if (self && !self->ownership_.isFree()) co_return done(shell::Settlement::failed("the dictation was still saving"));
  done(shell::Settlement::durable());
}

QCoro::Task<> AppDelegate::settleWholeVault(std::function<void(shell::Settlement)> done) {
  lifecycle::AudioOwner* owner = &audioOwner_;
  auto clock = env_.clock;
  const auto noted = owner->held();
  const bool exporting = noted && noted->holder == lifecycle::AudioOwner::Holder::exporting;
  const bool deleting = noted && noted->holder == lifecycle::AudioOwner::Holder::deletingAllData;
  if (exporting && env_.startUp.requestExportCancel) env_.startUp.requestExportCancel();
  auto stillHeld = [owner] {
    const auto held = owner->held();
    return held && lifecycle::isDataOperation(held->holder);
  };
  std::stop_source never;
  for (int poll = 0; poll < 300 && stillHeld(); ++poll) {
    auto sleep = lifecycle::sleepOnClock(clock, ClockKind::continuous, kPoll, never.get_token());
    co_await std::move(sleep);
  }
  if (stillHeld()) {
    co_return done(shell::Settlement::failed(deleting ? "deleting your data was still in progress"
                                                      : "the export was still finishing"));
  }
  done(exporting ? shell::Settlement::safelyCancelled() : shell::Settlement::durable());
}

void AppDelegate::applicationWillTerminate() {
  if (auto shutdown = env_.startUp.shutdownLanguageEngine) {
    struct Signal {
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
    };
    auto signal = std::make_shared<Signal>();
    ThreadPool::shared().post([shutdown, signal] {
      try {
        shutdown();
      } catch (const std::exception&) {
      }
      std::lock_guard lock(signal->mutex);
      signal->finished = true;
      signal->done.notify_all();
    });
    std::unique_lock lock(signal->mutex);
    signal->done.wait_for(lock, std::chrono::milliseconds(6500), [&] { return signal->finished; });
  }
  if (env_.startUp.markCleanShutdown) env_.startUp.markCleanShutdown();
}

void AppDelegate::notificationActionInvoked(const std::string& action,
                                            const std::map<std::string, std::string>& userInfo) {
  if (!env_.startUp.handleReminderAction) return;
  std::optional<std::string> routeKey;
  if (auto found = userInfo.find("routeKey"); found != userInfo.end()) routeKey = found->second;
  auto handle = env_.startUp.handleReminderAction;
  QMetaObject::invokeMethod(
      this, [handle, action, routeKey] { handle(action, routeKey); }, Qt::QueuedConnection);
}

// ---- Hotkeys

void AppDelegate::meetingKeyPressed() {
  if (isMeetingActive()) return stopMeeting();
  (void)startMeeting();  // a busy refusal shows in the panel; the sentence itself is not shown here
}

void AppDelegate::bindHotkeys(dictation::HotkeyManager& hotkeys) {
  QPointer<AppDelegate> self(this);
  hotkeys.onToggle = [self] {
    if (self) self->dictationKeyPressed();
  };
  hotkeys.onCommand = [self] {
    if (self) self->startCommand();
  };
  hotkeys.onRecall = [self] {
    if (self) self->startRecall();
  };
  hotkeys.onMeeting = [self] {
    if (self) self->meetingKeyPressed();
  };
}

// ---- The panel's callbacks

void AppDelegate::bindPanelCallbacks() {
  if (!env_.panel) return;
  QPointer<AppDelegate> self(this);
  env_.panel->onStop = [self] {
    if (!self) return;
    if (self->isMeetingActive()) {
      self->stopMeeting();
    } else if (!self->captureOwnership().isFree()) {
      self->stopDictation();
    }
  };
  env_.panel->onDismiss = [self] {
    if (self && self->env_.hidePanel) self->env_.hidePanel();
  };
  env_.panel->onCollapse = [self] {
    if (self && self->env_.panel) self->env_.panel->setCollapsed(true);
  };
  env_.panel->onPolish = [self] {
    if (self) self->polishResult();
  };
  env_.panel->onUndoReplacement = [self] {
    if (self) self->undoReplacement();
  };
  env_.panel->onCopyTransformed = [self] {
    if (self) self->copyTransformed();
  };
  env_.panel->onMoreActions = [self](const QString& action) {
    if (self) self->handleMoreAction(action.toStdString());
  };
  env_.panel->onRewriteResult = [self] {
    if (self) self->startCommand(true);
  };
  env_.panel->onRewriteAction = [self](const QString& action) {
    if (self) self->rewriteAction(action.toStdString());
  };
  env_.panel->onDownloadSpeechModel = [self] {
    if (self) self->downloadSpeechModelFromPanel();
  };
  env_.panel->callbacksInstalled();
  env_.panel->onRequestMode = [self](RedesignPanel::Mode mode) {
    if (!self || !self->env_.panel) return;
    self->env_.panel->setCollapsed(false);
    if (mode != RedesignPanel::Mode::ambient) return;  // the dictation and voice roads bind the others
    if (self->isMeetingActive()) {
      self->presentAmbientMeeting();
    } else if (self->env_.startUp.showMeetingOffer) {
      self->env_.startUp.showMeetingOffer(std::nullopt);
    }
  };
}

}  // namespace tessary
