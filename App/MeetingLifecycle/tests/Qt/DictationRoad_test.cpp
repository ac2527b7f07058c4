// One dictation through the delegate: the gates, the streamed pieces typed
// live, the hand-off to the finish, failures as issues, and a finish while
// all data is being erased.
#include <qcoro/qcorotask.h>

#include <fstream>

#include "App/Dictation/DictationController.h"
#include "App/Dictation/DictationDebugLog.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Core/Runtime/Channel.h"
#include "DelegateFixture.h"
#include "FakeDictation.h"

namespace tessary::lifecycle::test {
namespace {

using dictation::DictationIssue;

class DictationRoad : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    env.dictationServices = services;
    env.pill = &pill;
  }
  bool runEnded(AppDelegate& d) {
    bool ended = false;
    auto wait = [&]() -> QCoro::Task<> {
      co_await d.dictationFinished();
      ended = true;
    };
    auto waiting = wait();
    return spinUntil([&] { return ended; });
  }
  std::shared_ptr<FakeDictation> services = std::make_shared<FakeDictation>();
  dictation::DictationController pill;
};

TEST_F(DictationRoad, SpokenWordsAreTypedLiveThenHandedOffAndSaved) {
  shell::setSupportDirectoryOverride(folder.path());
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_FALSE(d.captureOwnership().isFree());
  EXPECT_EQ(panel.mode(), RedesignPanel::Mode::dictate);
  EXPECT_EQ(panel.appLabel(), "Auto-Context");
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(3);
  ASSERT_TRUE(spinUntil([&] { return panel.caption() == "word word word"; }));
  EXPECT_EQ(panel.phase(), DictatePhase::inserting);
  EXPECT_EQ(services->typed(), "word word word");

  d.dictationKeyPressed();  // stop: the capture drains
  EXPECT_EQ(d.captureOwnership().kind, CaptureOwnership::Kind::draining);
  ASSERT_TRUE(runEnded(d));
  EXPECT_TRUE(d.captureOwnership().isFree());
  const auto handOffs = services->handOffs();
  ASSERT_EQ(handOffs.size(), 1u);
  EXPECT_EQ(handOffs[0].rawText, "word word word");
  EXPECT_TRUE(handOffs[0].alreadyInField);
  EXPECT_FALSE(handOffs[0].pasteboardOnly);
  EXPECT_TRUE(handOffs[0].hasWriterTicket);
  EXPECT_EQ(handOffs[0].target, "org.gnome.TextEditor");
  EXPECT_FALSE(panel.handsFree());
  EXPECT_TRUE(writers.inFlightDescriptions().empty()) << "the writer ticket is given back";
  dictation::flushDictationDebugLog();
  std::ifstream logFile(dictation::dictationDebugLogPath());
  const std::string logged((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  shell::setSupportDirectoryOverride(std::nullopt);
  EXPECT_NE(logged.find("dictation START"), std::string::npos);
  EXPECT_EQ(logged.find("word word"), std::string::npos) << "the log never quotes what was dictated";
}

TEST_F(DictationRoad, WithoutAWriterTicketTheTextIsDeliveredButNotSaved) {
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(1);
  ASSERT_TRUE(spinUntil([&] { return !panel.caption().isEmpty(); }));
  // Deleting all data holds the library while this dictation finishes.
  const auto erase = AudioOwner::shared().acquire(AudioOwner::Holder::deletingAllData);
  ASSERT_TRUE(erase);
  d.dictationKeyPressed();
  ASSERT_TRUE(runEnded(d));
  AudioOwner::shared().release(*erase);
  const auto handOffs = services->handOffs();
  ASSERT_EQ(handOffs.size(), 1u);
  EXPECT_FALSE(handOffs[0].hasWriterTicket);
  EXPECT_EQ(handOffs[0].rawText, "word");
  EXPECT_EQ(panel.note(), "Couldn’t save to your library — the text is still in the app");
}

TEST_F(DictationRoad, GatesStopBeforeTheMicrophoneOpens) {
  struct Row {
    const char* name;
    std::function<void(FakeDictation&)> arrange;
    DictatePhase phase;
  };
  const Row rows[] = {
      {"models", [](FakeDictation& s) {
         DictationIssue issue;
         issue.kind = DictationIssue::Case::modelsMissing;
         s.modelsIssue = issue;
       }, DictatePhase::modelMissing},
      {"speech", [](FakeDictation& s) { s.readiness = AssetReadiness::partial({"encoder"}); }, DictatePhase::modelMissing},
      {"microphone", [](FakeDictation& s) {
         s.openError = std::make_exception_ptr(std::runtime_error("no source"));
       }, DictatePhase::micError},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    setRequiredModelsConfirmed(false);
    services = std::make_shared<FakeDictation>();
    env.dictationServices = services;
    row.arrange(*services);
    auto& d = make();
    d.dictationKeyPressed();
    ASSERT_TRUE(runEnded(d));
    EXPECT_EQ(panel.phase(), row.phase);
    EXPECT_FALSE(panel.caption().isEmpty());
    EXPECT_TRUE(d.captureOwnership().isFree());
    EXPECT_TRUE(services->handOffs().empty());
    delegate.reset();
  }
}

TEST_F(DictationRoad, ATranscriptionFailureWithTheModelPresentReadsAsItsOwnIssue) {
  services->transcribeError = std::make_exception_ptr(std::runtime_error("decoder crashed"));
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(1);
  services->stopMicrophone();
  ASSERT_TRUE(runEnded(d));
  EXPECT_EQ(panel.phase(), DictatePhase::modelMissing);
  EXPECT_EQ(pill.state().kind, dictation::DictationState::Case::error);
  EXPECT_TRUE(services->handOffs().empty());
  EXPECT_TRUE(d.captureOwnership().isFree());
}

TEST_F(DictationRoad, StoppingWhileWarmingEndsQuietly) {
  services->readiness = AssetReadiness::ready("/models/speech");
  modelsReady = true;
  auto& d = make();
  d.dictationKeyPressed();
  d.dictationKeyPressed();  // stopped before the microphone opened
  ASSERT_TRUE(runEnded(d));
  EXPECT_TRUE(d.captureOwnership().isFree());
  EXPECT_FALSE(services->opened());
  EXPECT_TRUE(panel.phase() == DictatePhase::idle || panel.phase() == DictatePhase::completed);
}

}  // namespace
}  // namespace tessary::lifecycle::test
