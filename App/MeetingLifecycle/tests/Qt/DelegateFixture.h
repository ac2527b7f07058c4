// The delegate under a manual clock, with fake meeting services that record
// what ran and can hold a call until the test lets it go, a real job store in
// a temporary support folder and a real panel controller.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "App/DocumentOperations/VaultWriters.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/MeetingLifecycle/RequiredModelsGate.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "Capture/MeetingJob/MeetingJobStore.h"
#include "Core/Runtime/Clock.h"
#include "Pipelines/Recording/MeetingPipeline.h"
#include "App/MeetingLifecycle/tests/TempFolder.h"

namespace tessary::lifecycle::test {

// A door a fake call waits behind while the test holds it shut.
class Gate {
 public:
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    waiting_ = false;
  }
  bool waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  bool waiting_ = false;
};

// Calls in the order they ran, from any thread.
class CallLog {
 public:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool has(const std::string& call) {
    auto all = calls();
    return std::find(all.begin(), all.end(), call) != all.end();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

struct FakeRecording : MeetingRecording {
  explicit FakeRecording(CallLog& log) : log(log) {}
  std::string start(const VocabularySnapshot&) override {
    log.add("start");
    startGate.pass();
    if (startError) std::rethrow_exception(startError);
    return documentID;
  }
  void stopCapture() noexcept override { log.add("stopCapture"); }
  int stop() noexcept override {
    log.add("stop");
    return droppedTurns;
  }
  std::optional<std::string> transcriptionFailure() const override { return failure; }
  void cancel() noexcept override { log.add("cancel"); }

  CallLog& log;
  Gate startGate;
  std::exception_ptr startError;
  std::string documentID = "doc_meeting";
  int droppedTurns = 0;
  std::optional<std::string> failure;
};

struct FakeAudio : MeetingAudio {
  explicit FakeAudio(CallLog& log) : log(log) {}
  std::optional<std::string> sessionID() override {
    std::lock_guard lock(mutex);
    ++sessionReads;
    if (sessionReads <= sessionReadsBeforeID) return std::nullopt;
    return session;
  }
  FinalizedMeetingAudio finalize(const std::string& id) override {
    log.add("finalize " + id);
    finalizeGate.pass();
    return finalized;
  }
  std::int64_t failedWrites() override { return lostWrites; }
  void forget() override { log.add("forget"); }
  std::optional<std::int64_t> recordedSamples(std::string_view channel) override {
    return channel == "you" ? youSamples : std::nullopt;
  }

  CallLog& log;
  std::mutex mutex;
  int sessionReads = 0;
  int sessionReadsBeforeID = 0;
  std::optional<std::string> session = "session-1";
  Gate finalizeGate;
  FinalizedMeetingAudio finalized{{"you", "others", "mixed"}, true, std::nullopt};
  std::int64_t lostWrites = 0;
  std::optional<std::int64_t> youSamples;
};

struct FakeServices : MeetingServices {
  explicit FakeServices(CallLog& log) : log(log) {}
  VocabularySnapshot vocabulary() override {
    return vocabularyReadable ? VocabularySnapshot::none() : VocabularySnapshot::unavailable();
  }
  void writeTitleOverride(const std::string& id, const std::string& title) override {
    log.add("title " + id + " " + title);
  }
  void savePreparation(const MeetingPreparation&, const std::string& id) override { log.add("savePreparation " + id); }
  std::optional<LoadedPreparation> loadPreparation(const std::string&) override { return preparation; }
  void saveDuration(const std::string&, double seconds) override {
    log.add("duration");
    savedDuration = seconds;
  }
  bool hasTranscriptLines(const std::string&) override { return hasLines; }
  std::optional<std::string> splitSpeakers(const std::string&, const VocabularySnapshot&) override {
    log.add("split");
    if (undecodable) throw RemoteAudioUndecodable("no such file");
    return splitFailure;
  }
  std::optional<std::string> matchVoices(const std::string&) override {
    log.add("match");
    return std::nullopt;
  }
  std::optional<std::string> summarize(const std::string&, const std::optional<std::string>& text) override {
    log.add("summarize");
    summarizedWith = text;
    return summaryFailure;
  }
  void summaryReady(const std::string&) override { log.add("summaryReady"); }
  std::optional<std::string> extractMemory(const std::string&, const std::vector<std::string>&) override {
    log.add("extract");
    return extractFailure;
  }
  void autoTitle(const std::string&) override { log.add("autoTitle"); }
  bool index(const std::string&) override {
    log.add("index");
    return indexed;
  }

  CallLog& log;
  bool vocabularyReadable = true;
  std::optional<LoadedPreparation> preparation;
  std::optional<double> savedDuration;
  bool hasLines = true;
  bool undecodable = false;
  std::optional<std::string> splitFailure, summaryFailure, extractFailure;
  std::optional<std::string> summarizedWith;
  bool indexed = true;
};

struct FakeRecovery : MeetingRecoveryService {
  explicit FakeRecovery(CallLog& log) : log(log) {}
  std::optional<std::string> retry(StageRetry, const std::string& id) override {
    log.add("retry " + id);
    gate.pass();
    return retryFailure;
  }
  RebuildResult rebuild(const std::string& id, bool replacing) override {
    log.add(std::string("rebuild ") + id + (replacing ? " replacing" : ""));
    gate.pass();
    return rebuilt;
  }
  CallLog& log;
  Gate gate;
  std::optional<std::string> retryFailure;
  RebuildResult rebuilt{10, true, true, std::nullopt};
};

struct RecordingPresenter : MeetingErrorPresenter {
  void present(const std::string& message) override {
    messages.push_back(message);
    if (onPresent) onPresent();
  }
  std::vector<std::string> messages;
  std::function<void()> onPresent;
};

// The delegate and its fakes; a plain member set so that a test can sit on
// another fixture (the live audio one) as well.
class DelegateHarness {
 public:
  void setUp() {
    Clock::setProcessDefault(clock);
    setRequiredModelsConfirmed(false);
    env.supportDirectory = folder.path();
    env.clock = clock;
    env.makeMeeting = [this] {
      ++meetingsMade;
      return recording;
    };
    env.audio = audio;
    env.services = services;
    env.requiredModelsReady = [this] { return modelsReady; };
    env.panel = &panel;
    env.showPanel = [this] { ++panelShows; };
    env.hidePanel = [this] { ++panelHides; };
    env.errors = presenter;
    env.audioOwner = &owner;
    env.routes = &routes;
    env.recovery = recovery;
    env.writers = &writers;
  }
  void tearDown() {
    delegate.reset();
    Clock::setProcessDefault(std::make_shared<SystemClock>());
  }

  AppDelegate& make() {
    delegate = std::make_unique<AppDelegate>(env);
    return *delegate;
  }

  // Runs the event loop until `done` holds (10 s at most).
  bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }
  // Runs the event loop until the task that `started` gives has ended (10 s at most).
  bool ended(const std::function<QCoro::Task<>()>& started) {
    bool done = false;
    auto wait = [&]() -> QCoro::Task<> {
      co_await started();
      done = true;
    };
    auto waiting = wait();
    return spinUntil([&] { return done; });
  }
  void spinFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  bool idle() { return delegate->meetingPhase() == MeetingPhase::idle; }
  std::filesystem::path jobFile(const std::string& id) {
    return capture::MeetingJobStore::jobFile(id, capture::MeetingJobStore::root(folder.path()));
  }

  TempFolder folder;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(1000));
  CallLog log;
  std::shared_ptr<FakeRecording> recording = std::make_shared<FakeRecording>(log);
  std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>(log);
  std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>(log);
  std::shared_ptr<FakeRecovery> recovery = std::make_shared<FakeRecovery>(log);
  docops::VaultWriters writers;
  std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
  RedesignPanelController panel;
  AudioOwner owner;
  AppRoutes routes;
  bool modelsReady = true;
  int meetingsMade = 0;
  int panelShows = 0;
  int panelHides = 0;
  AppDelegateEnvironment env;
  std::unique_ptr<AppDelegate> delegate;
};

class DelegateFixture : public ::testing::Test, public DelegateHarness {
 protected:
  void SetUp() override { setUp(); }
  void TearDown() override { tearDown(); }
};

}  // namespace tessary::lifecycle::test
