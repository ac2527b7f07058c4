// Start-up order, the deferred launch work behind the first run, the launch
// model check, the quit participants and the reminder actions.
#include <qcoro/qcorotask.h>

#include "App/Dictation/HotkeyManager.h"
#include "App/Shell/Rules/LaunchCoordinator.h"
#include "App/Shell/Rules/TerminationCoordinator.h"
#include "DelegateFixture.h"

namespace tessary::lifecycle::test {
namespace {

class StartUp : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    auto& s = env.startUp;
    auto note = [this](std::string name) { return [this, name] { log.add(name); }; };
    s.installNotificationsAndReminders = note("notifications");
    s.observeRaiseRequests = note("raise");
    s.startAutoExport = [this](std::function<bool()> isRecording) {
      log.add("autoExport");
      exportProbe = std::move(isRecording);
    };
    s.watchRequiredModels = note("requiredModelsWatch");
    s.bindHotkeys = note("hotkeys");
    s.installEscMonitors = note("esc");
    s.observeApplicationActivation = note("activation");
    s.startHotkeyMonitors = note("deferred: hotkey monitors");
    s.installCallDetectionHooks = note("callHooks");
    s.startCallDetection = note("deferred: call detection");
    s.installIndexFailureReporter = note("indexFailureReporter");
    s.applyDemoSwitches = note("demo");
    s.registerResources = note("registerResources");
    s.dictationLanguage = [] { return std::string("en"); };
    s.modelUpdateIsDue = [](const std::string&) { return false; };
    s.startRequiredModelsDownload = note("download required");
    s.speechModelReady = [this](const std::string&) { return speechReady; };
    s.warmSpeechModel = [this](const std::string& language) {
      log.add("warm " + language);
      return true;
    };
    s.retryPendingIndex = [this] {
      log.add("retryPendingIndex");
      return std::make_pair(2, 1);
    };
    s.onboardingDone = [this] { return onboardingDone; };
    env.launchCoordinator = &launch;
    env.terminationCoordinator = &termination;
  }

  std::vector<std::string> callsFrom(std::size_t first) {
    auto all = log.calls();
    return {all.begin() + static_cast<long>(std::min(first, all.size())), all.end()};
  }
  void advanceSleepersUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      spinFor(2);
      clock->advance(std::chrono::milliseconds(100));
    }
  }

  bool onboardingDone = true;
  bool speechReady = true;
  std::function<bool()> exportProbe;
  shell::LaunchCoordinator launch{[](std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
  }};
  shell::TerminationCoordinator termination{[](std::chrono::milliseconds, std::function<void()>) {
    return std::function<void()>([] {});
  }};
};

TEST_F(StartUp, WiresInOrderThenRunsTheDeferredWorkAndRegistersParticipants) {
  auto& d = make();
  d.applicationDidFinishLaunching();
  const std::vector<std::string> wired{"notifications", "raise",      "autoExport", "requiredModelsWatch",
                                       "hotkeys",       "esc",        "activation", "callHooks",
                                       "indexFailureReporter", "demo"};
  EXPECT_EQ(log.calls(), wired);
  EXPECT_EQ(d.deferredLaunchWorkCount(), 5u);
  ASSERT_TRUE(exportProbe);
  EXPECT_FALSE(exportProbe());

  ASSERT_TRUE(spinUntil([&] { return d.deferredLaunchWorkCount() == 0; }));
  const auto deferred = callsFrom(wired.size());
  ASSERT_GE(deferred.size(), 2u);
  EXPECT_EQ(deferred[0], "deferred: hotkey monitors");
  EXPECT_EQ(deferred[1], "deferred: call detection");
  bool warmed = false;
  auto wait = [&]() -> QCoro::Task<> {
    co_await d.prewarmFinished();
    co_await d.startUpIndexFinished();
    warmed = true;
  };
  auto waiting = wait();
  advanceSleepersUntil([&] { return warmed; });
  ASSERT_TRUE(warmed);
  EXPECT_TRUE(d.modelReady());
  EXPECT_TRUE(log.has("warm en"));
  EXPECT_TRUE(log.has("retryPendingIndex"));
  EXPECT_TRUE(requiredModelsConfirmed());

  // Participants exist now: a quit while recording stops the meeting and waits for it.
  ASSERT_EQ(d.startMeeting(), std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  EXPECT_TRUE(exportProbe());
  std::optional<bool> mayQuit;
  EXPECT_EQ(termination.shouldTerminate([&](bool may) { mayQuit = may; }), shell::TerminationCoordinator::Reply::later);
  advanceSleepersUntil([&] { return mayQuit.has_value(); });
  EXPECT_EQ(mayQuit, true);
  EXPECT_TRUE(idle());
  EXPECT_EQ(termination.shouldTerminate([](bool) {}), shell::TerminationCoordinator::Reply::now);
}

TEST_F(StartUp, DeferredWorkWaitsForTheFirstRun) {
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced);
    onboardingDone = forced;  // forced: the stored flag does not matter
    env.startUp.forcesOnboarding = forced;
    shell::LaunchCoordinator coordinator([](std::function<void()> work) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    });
    env.launchCoordinator = &coordinator;
    auto& d = make();
    d.applicationDidFinishLaunching();
    spinFor(50);
    EXPECT_EQ(d.deferredLaunchWorkCount(), 5u);
    const std::size_t before = log.calls().size();
    EXPECT_EQ(termination.shouldTerminate([](bool) {}), shell::TerminationCoordinator::Reply::now);
    coordinator.start();  // the first-run flow completed
    ASSERT_TRUE(spinUntil([&] { return d.deferredLaunchWorkCount() == 0; }));
    EXPECT_EQ(callsFrom(before).front(), "deferred: hotkey monitors");
    delegate.reset();
  }
}

TEST_F(StartUp, ModelCheckStartsTheDownloadWhenARequiredAssetIsMissing) {
  modelsReady = false;
  speechReady = false;
  auto& d = make();
  d.applicationDidFinishLaunching();
  ASSERT_TRUE(spinUntil([&] { return d.deferredLaunchWorkCount() == 0; }));
  bool done = false;
  auto wait = [&]() -> QCoro::Task<> {
    co_await d.prewarmFinished();
    done = true;
  };
  auto waiting = wait();
  advanceSleepersUntil([&] { return done; });
  ASSERT_TRUE(done);
  EXPECT_TRUE(log.has("download required"));
  EXPECT_FALSE(requiredModelsConfirmed());
  EXPECT_FALSE(d.modelReady());
  EXPECT_FALSE(log.has("warm en"));
}

TEST_F(StartUp, WholeLibraryParticipantCancelsTheExportAndWaits) {
  bool cancelRequested = false;
  std::optional<AudioOwner::Token> token = owner.acquire(AudioOwner::Holder::exporting);
  env.startUp.requestExportCancel = [&] {
    cancelRequested = true;
    owner.release(*token);  // the export ends at its next check
  };
  auto& d = make();
  d.registerTerminationParticipants();
  std::optional<bool> mayQuit;
  EXPECT_EQ(termination.shouldTerminate([&](bool may) { mayQuit = may; }), shell::TerminationCoordinator::Reply::later);
  advanceSleepersUntil([&] { return mayQuit.has_value(); });
  EXPECT_TRUE(cancelRequested);
  EXPECT_EQ(mayQuit, true);
}

TEST_F(StartUp, ReminderActionsCarryOnlyTheirRouteKey) {
  std::vector<std::pair<std::string, std::optional<std::string>>> handled;
  env.startUp.handleReminderAction = [&](const std::string& action, const std::optional<std::string>& key) {
    handled.emplace_back(action, key);
  };
  auto& d = make();
  d.notificationActionInvoked("tessary.meeting.start", {{"routeKey", "cal:1"}, {"other", "x"}});
  d.notificationActionInvoked("tessary.meeting.open", {});
  ASSERT_TRUE(spinUntil([&] { return handled.size() == 2; }));
  EXPECT_EQ(handled[0], std::make_pair(std::string("tessary.meeting.start"), std::optional<std::string>("cal:1")));
  EXPECT_EQ(handled[1].second, std::nullopt);
}

TEST_F(StartUp, WillTerminateShutsTheEngineDownThenMarksACleanExit) {
  env.startUp.shutdownLanguageEngine = [this] { log.add("engine shutdown"); };
  env.startUp.markCleanShutdown = [this] { log.add("clean"); };
  auto& d = make();
  d.applicationWillTerminate();
  EXPECT_EQ(log.calls(), (std::vector<std::string>{"engine shutdown", "clean"}));
}

TEST_F(StartUp, HotkeysReachTheirRoads) {
  dictation::HotkeyManager hotkeys;
  env.hotkeys = &hotkeys;
  int dictationStarts = 0;
  env.dictation.startDictation = [&] { ++dictationStarts; };
  auto& d = make();
  d.applicationDidFinishLaunching();
  recording->startGate.close();
  hotkeys.onMeeting();
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::starting);
  hotkeys.onToggle();  // refused while a meeting starts
  EXPECT_EQ(dictationStarts, 0);
  EXPECT_EQ(panel.note(), "A meeting is starting — give it a moment.");
  recording->startGate.open();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  hotkeys.onRecall();
  EXPECT_FALSE(d.isRunningRecall());
  EXPECT_EQ(panel.note(), "A meeting is recording — stop it first.");
  audio->finalizeGate.close();
  hotkeys.onMeeting();
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::stopping);
  audio->finalizeGate.open();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  hotkeys.onToggle();
  EXPECT_EQ(dictationStarts, 1);
}

TEST_F(StartUp, PanelStopStopsTheMeetingFirst) {
  int dictationStops = 0;
  env.dictation.stopCaptureSession = [&] { ++dictationStops; };
  auto& d = make();
  d.bindPanelCallbacks();
  d.startMeeting();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  audio->finalizeGate.close();
  panel.onStop();
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::stopping);
  EXPECT_EQ(dictationStops, 0);
  audio->finalizeGate.open();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
  panel.onCollapse();
  EXPECT_TRUE(panel.collapsed());
  panel.onRequestMode(RedesignPanel::Mode::ambient);
  EXPECT_FALSE(panel.collapsed());
}

}  // namespace
}  // namespace tessary::lifecycle::test
