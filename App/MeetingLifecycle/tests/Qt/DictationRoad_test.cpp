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
    return ended([&] { return d.dictationFinished(); });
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
  const auto saves = services->saves();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].second, "word word word");
  EXPECT_EQ(saves[0].first.rfind("doc_", 0), 0u);
  EXPECT_EQ(saves[0].first.size(), 40u);
  EXPECT_TRUE(services->pasted.empty()) << "typed live: nothing pasted";
  EXPECT_EQ(services->anchored, 14u);
  ASSERT_TRUE(panel.result());
  EXPECT_EQ(panel.result()->documentID, saves[0].first);
  EXPECT_EQ(panel.result()->insertedText, "word word word");
  EXPECT_EQ(panel.result()->polished, "word word word.");
  EXPECT_EQ(panel.result()->bundleID, "org.gnome.TextEditor");
  EXPECT_TRUE(panel.result()->wasInserted);
  EXPECT_EQ(panel.phase(), DictatePhase::completed);
  EXPECT_EQ(services->announced, std::vector<std::string>{saves[0].first});
  EXPECT_TRUE(services->extracted.empty()) << "another application's dictation feeds memory only when asked";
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
  EXPECT_TRUE(services->saves().empty()) << "nothing is written while the library is being erased";
  ASSERT_TRUE(panel.result());
  EXPECT_EQ(panel.result()->insertedText, "word") << "the text is still delivered";
  EXPECT_FALSE(panel.result()->documentID);
  EXPECT_EQ(panel.note(), "Couldn’t save to your library — the text is still in the app");
}

TEST_F(DictationRoad, WithoutAccessibilityThePasteIsWithheldWhenTheFocusMoved) {
  services->trusted = false;
  services->focusMoved = true;
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(2);
  ASSERT_TRUE(spinUntil([&] { return panel.caption() == "word word"; }));
  EXPECT_EQ(services->typed(), "") << "nothing is typed live without Accessibility";
  d.dictationKeyPressed();
  ASSERT_TRUE(runEnded(d));
  EXPECT_TRUE(services->pasted.empty()) << "no keys land in whatever has the focus now";
  EXPECT_EQ(services->clipboard, "word word.") << "the text waits on the clipboard";
  EXPECT_EQ(services->saves().size(), 1u);
}

TEST_F(DictationRoad, NothingHeardSavesNothing) {
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  d.dictationKeyPressed();
  ASSERT_TRUE(runEnded(d));
  EXPECT_EQ(panel.caption(), "Didn't catch anything — try again.");
  EXPECT_EQ(panel.phase(), DictatePhase::noSpeech);
  EXPECT_TRUE(services->saves().empty());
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
    EXPECT_TRUE(services->saves().empty());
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
  EXPECT_TRUE(services->saves().empty());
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
