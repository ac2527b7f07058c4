// A dictation on the rolling road through the delegate: the real rolling
// engine over the fed microphone, the session's paste at Stop, the hand-off
// whose cleanup rolling already did, the lease given back, and a failing
// recogniser turned into an issue.
#include <qcoro/qcorotask.h>

#include <fstream>

#include "App/Dictation/DictationController.h"
#include "App/Dictation/DictationDebugLog.h"
#include "App/Shell/Rules/SupportPaths.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "DelegateFixture.h"
#include "FakeDictation.h"
#include "FakeRolling.h"

namespace tessary::lifecycle::test {
namespace {

class RollingRoad : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    env.dictationServices = services;
    env.rolling = rolling;
    env.scheduler = scheduler.get();
    env.pill = &pill;
  }
  bool runEnded(AppDelegate& d) {
    return ended([&] { return d.dictationFinished(); });
  }
  std::string debugLog() {
    dictation::flushDictationDebugLog();
    std::ifstream file(dictation::dictationDebugLogPath());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  std::shared_ptr<FakeDictation> services = std::make_shared<FakeDictation>();
  std::shared_ptr<FakeRolling> rolling = std::make_shared<FakeRolling>();
  std::shared_ptr<ResourceScheduler> scheduler = ResourceScheduler::create();
  dictation::DictationController pill;
};

TEST_F(RollingRoad, TheCleanedTextIsPastedAtStopAndSavedWithoutASecondCleanup) {
  shell::setSupportDirectoryOverride(folder.path());
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(3);
  ASSERT_TRUE(spinUntil([&] { return panel.phase() == DictatePhase::listening && pill.state().kind ==
                                                                                       dictation::DictationState::Case::transcribing; }));
  EXPECT_EQ(scheduler->leaseInForce()->phase, ResourcePhase::dictation) << "the engine runs under a dictation lease";
  d.dictationKeyPressed();
  ASSERT_TRUE(runEnded(d));

  EXPECT_EQ(rolling->field.pasted, std::vector<std::string>{"Hello world."}) << "no anchor: pasted at Stop";
  EXPECT_FALSE(scheduler->leaseInForce()) << "the lease is given back";
  EXPECT_GE(rolling->prepared.load(), 1) << "the cleanup model is warmed beside the engine";
  const auto saves = services->saves();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].second, "hello world.");
  ASSERT_TRUE(panel.result());
  EXPECT_EQ(panel.result()->polished, "Hello world.") << "the finish takes rolling's cleanup as it is";
  EXPECT_TRUE(panel.result()->wasInserted) << "the field holds the pasted text";
  EXPECT_EQ(services->anchored, 12u);
  EXPECT_TRUE(services->pasted.empty()) << "the finish pastes nothing more";

  const std::string logged = debugLog();
  shell::setSupportDirectoryOverride(std::nullopt);
  EXPECT_NE(logged.find("rolling: session: field pasted at Stop (anchor none)"), std::string::npos);
  EXPECT_NE(logged.find("rolling dictation: mode=Message inPlace=false lang=en"), std::string::npos);
  EXPECT_NE(logged.find("rolling: cleanup 2 → 2 words in"), std::string::npos);
  EXPECT_NE(logged.find("segments 0, inField=yes"), std::string::npos);
  EXPECT_EQ(logged.find("hello world"), std::string::npos) << "the log never quotes what was dictated";
  EXPECT_EQ(logged.find("Hello world"), std::string::npos);
}

TEST_F(RollingRoad, RawModeNemotronLanguageOrTheSwitchOffTakeTheStreamedRoad) {
  struct Case {
    const char* mode;
    bool unified;
    bool enabled;
  };
  for (const Case c : {Case{"raw", true, true}, Case{"Message", false, true}, Case{"Message", true, false}}) {
    rolling->mode = c.mode;
    rolling->unified = c.unified;
    rolling->enabled = c.enabled;
    auto& d = make();
    d.dictationKeyPressed();
    ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
    services->speak(2);
    ASSERT_TRUE(spinUntil([&] { return panel.caption() == "word word"; }));
    d.dictationKeyPressed();
    ASSERT_TRUE(runEnded(d));
    EXPECT_EQ(rolling->recognizersStarted.load(), 0) << c.mode;
    services->microphone.reset();
  }
}

TEST_F(RollingRoad, AFailingPauseDetectorEndsWithAnIssueAndNoLeaseHeld) {
  rolling->pauseError = std::make_exception_ptr(std::runtime_error("silero model unreadable"));
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(1);
  ASSERT_TRUE(runEnded(d));
  EXPECT_EQ(rolling->recognizersStarted.load(), 1);
  EXPECT_FALSE(scheduler->leaseInForce());
  EXPECT_TRUE(scheduler->queuedPhases().empty());
  EXPECT_EQ(panel.phase(), DictatePhase::modelMissing);
  EXPECT_EQ(pill.state().kind, dictation::DictationState::Case::error);
  EXPECT_TRUE(services->saves().empty());
  EXPECT_TRUE(d.captureOwnership().isFree());
}

TEST_F(RollingRoad, ACancelledRunSavesNothingAndGivesTheLeaseBack) {
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(2);
  ASSERT_TRUE(spinUntil([&] { return scheduler->leaseInForce().has_value(); }));
  d.forceReleaseCapture();
  ASSERT_TRUE(runEnded(d));
  spinFor(20);
  EXPECT_FALSE(scheduler->leaseInForce());
  EXPECT_TRUE(services->saves().empty());
  EXPECT_TRUE(rolling->field.pasted.empty());
  EXPECT_EQ(pill.state().kind, dictation::DictationState::Case::hidden);
}

TEST_F(RollingRoad, AReplaceableFieldIsWrittenInPlaceWhileTheWordsCome) {
  shell::setSupportDirectoryOverride(folder.path());
  dictation::SafeTextReplacer::Anchor caret;
  caret.appName = "Text Editor";
  caret.pid = 4242;
  rolling->liveStart = {caret, true, false};
  auto& d = make();
  d.dictationKeyPressed();
  ASSERT_TRUE(spinUntil([&] { return services->opened(); }));
  services->speak(2);
  ASSERT_TRUE(spinUntil([&] { return panel.phase() == DictatePhase::inserting; }));
  d.dictationKeyPressed();
  ASSERT_TRUE(runEnded(d));
  EXPECT_TRUE(rolling->field.pasted.empty()) << "written in place, never pasted";
  const std::string logged = debugLog();
  shell::setSupportDirectoryOverride(std::nullopt);
  EXPECT_NE(logged.find("rolling: session: field in place (anchor found)"), std::string::npos);
  EXPECT_NE(logged.find("inPlace=true"), std::string::npos);
}

}  // namespace
}  // namespace tessary::lifecycle::test
