#include "App/NotchPanel/Qt/DictationAutoCloseDriver.h"

#include <gtest/gtest.h>

#include "App/NotchPanel/PanelMessages.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "PanelTestSupport.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::JumpingClock;
using testing::ManualScheduler;

class AutoCloseDriverTest : public ::testing::Test {
 protected:
  AutoCloseDriverTest() : driver(&controller, preferences, clock, scheduler) {
    driver.isCurrent = [this](const NotchSessionID& id) { return id == current; };
    driver.close = [this] {
      ++closes;
      controller.setPresented(false);
    };
  }

  // A dictation starting in the open drawer, as the application does it.
  void begin(const NotchSessionID& session) {
    current = session;
    driver.autoClosedSession.reset();
    driver.rules().start(session);
    driver.reevaluate();
    controller.resetTransientState();
    controller.setMode(RedesignPanel::Mode::dictate);
    controller.setPhase(DictatePhase::listening);
    controller.setPresented(true);
    scheduler->settle();
  }
  void typed() {
    controller.setCaption("hello there");
    controller.setPhase(DictatePhase::done);
    scheduler->settle();
  }
  void saved(bool inserted = true) {
    controller.setResult(DictationResult{"doc", "hello there", std::nullopt, "Editor", "org.example", inserted});
    controller.setPhase(DictatePhase::completed);
    scheduler->settle();
  }

  std::shared_ptr<JumpingClock> clock = std::make_shared<JumpingClock>();
  std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
  NotchPreferences preferences{std::make_shared<MemoryPreferenceStore>()};
  RedesignPanelController controller;
  DictationAutoCloseDriver driver;
  NotchSessionID current;
  int closes = 0;
};

TEST_F(AutoCloseDriverTest, ClosesThreeSecondsAfterTheWordsAreTypedThroughCompletion) {
  begin("s1");
  typed();
  scheduler->advance(1500ms);
  saved();  // done → completed keeps the deadline
  scheduler->advance(1400ms);
  EXPECT_EQ(closes, 0);
  scheduler->advance(100ms);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(driver.autoClosedSession, std::optional<NotchSessionID>("s1"));
  EXPECT_EQ(driver.rules().session(), std::optional<NotchSessionID>("s1"));
  EXPECT_FALSE(driver.rules().deadline());
}

TEST_F(AutoCloseDriverTest, ChangesReachTheRuleOnALaterTurn) {
  begin("s1");
  controller.setPhase(DictatePhase::done);
  EXPECT_FALSE(driver.rules().deadline()) << "evaluated inside the assignment";
  scheduler->turn();
  EXPECT_TRUE(driver.rules().deadline());
}

TEST_F(AutoCloseDriverTest, CaptionAndTickChangesNeverMoveTheDeadline) {
  begin("s1");
  typed();
  auto deadline = driver.rules().deadline();
  for (int i = 0; i < 5; ++i) {
    scheduler->advance(250ms);
    controller.setCaption(QString("hello there %1").arg(i));
    controller.setElapsed(QString("0:0%1").arg(i));
  }
  scheduler->settle();
  EXPECT_EQ(driver.rules().deadline(), deadline);
  EXPECT_EQ(driver.timerDeadline(), deadline);
}

TEST_F(AutoCloseDriverTest, KeepForPolishWaitsForTheResultAndAnyActionHoldsIt) {
  preferences.setAfterDictation(DictationResultClose::keepForPolish);
  begin("s1");
  typed();
  EXPECT_FALSE(driver.rules().deadline());
  saved();
  scheduler->advance(4s);
  controller.polishResult();
  scheduler->advance(10s);
  EXPECT_EQ(closes, 0);
}

TEST_F(AutoCloseDriverTest, PointerOverTheCardHoldsItAndLeavingRestartsInFull) {
  begin("s1");
  typed();
  scheduler->advance(2s);
  controller.setPointerInside(true);
  scheduler->advance(5s);
  EXPECT_EQ(closes, 0);
  controller.setPointerInside(false);
  scheduler->advance(2900ms);
  EXPECT_EQ(closes, 0);
  scheduler->advance(100ms);
  EXPECT_EQ(closes, 1);
}

TEST_F(AutoCloseDriverTest, PointerArrivingJustBeforeTheTimerFiresKeepsTheCard) {
  begin("s1");
  typed();
  scheduler->advance(2999ms);
  // Stored, but its evaluation has not run yet when the timer fires.
  controller.setPointerInside(true);
  scheduler->advance(1ms, /*runTurns=*/false);
  scheduler->settle();
  EXPECT_EQ(closes, 0);
}

TEST_F(AutoCloseDriverTest, PreferenceChangesApplyAtOnce) {
  begin("s1");
  typed();
  scheduler->advance(2s);
  preferences.setAfterDictation(DictationResultClose::keepUntilClosed);
  scheduler->advance(5s);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(driver.rules().deadline());
  preferences.setAfterDictation(DictationResultClose::closeAutomatically);
  scheduler->advance(2900ms);
  EXPECT_EQ(closes, 0);
  scheduler->advance(100ms);
  EXPECT_EQ(closes, 1);
}

TEST_F(AutoCloseDriverTest, CollapsingOrSwitchingModeCancelsAndExpandingRestarts) {
  begin("s1");
  typed();
  scheduler->advance(2s);
  controller.setCollapsed(true);
  scheduler->advance(4s);
  controller.setMode(RedesignPanel::Mode::recall);
  controller.setCollapsed(false);
  scheduler->advance(4s);
  EXPECT_EQ(closes, 0);
  controller.setMode(RedesignPanel::Mode::dictate);
  scheduler->advance(3s);
  EXPECT_EQ(closes, 1);
}

TEST_F(AutoCloseDriverTest, HeldByWarningsAndClipboardResultsButNotBySavedWithoutPolish) {
  struct Case {
    const char* name;
    std::function<void(RedesignPanelController&)> outcome;
    int closes;
  };
  const Case cases[] = {
      {"could not save", [](auto& c) { c.setNote(QString::fromUtf8(panel_messages::couldNotSave.data())); }, 0},
      {"saved without polish",
       [](auto& c) { c.setNote(QString::fromUtf8(panel_messages::savedWithoutPolish.data())); }, 1},
      {"copied result",
       [](auto& c) { c.setResult(DictationResult{"d", "t", std::nullopt, "Editor", "id", false}); }, 0},
  };
  for (const auto& c : cases) {
    closes = 0;
    begin(c.name);
    typed();
    saved();
    c.outcome(controller);
    scheduler->advance(10s);
    EXPECT_EQ(closes, c.closes) << c.name;
  }
}

TEST_F(AutoCloseDriverTest, ANewDictationEndsTheCountdownAtOnce) {
  begin("s1");
  typed();
  scheduler->advance(2s);
  begin("s2");
  EXPECT_FALSE(driver.rules().deadline());
  EXPECT_EQ(driver.rules().session(), std::optional<NotchSessionID>("s2"));
  scheduler->advance(5s);
  EXPECT_EQ(closes, 0);
}

TEST_F(AutoCloseDriverTest, WithoutIsCurrentNothingEverCloses) {
  driver.isCurrent = nullptr;
  begin("s1");
  EXPECT_FALSE(driver.rules().session());
  typed();
  scheduler->advance(10s);
  EXPECT_EQ(closes, 0);
}

TEST_F(AutoCloseDriverTest, AnEarlyWakeReArmsForTheRest) {
  begin("s1");
  typed();
  scheduler->advance(1s);
  ASSERT_TRUE(scheduler->fireEarliestNow());  // woke 2 s early
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(driver.timerDeadline(), driver.rules().deadline());
  scheduler->advance(1999ms);
  EXPECT_EQ(closes, 0);
  scheduler->advance(1ms);
  EXPECT_EQ(closes, 1);
}

TEST_F(AutoCloseDriverTest, SettingTheWallClockBackDoesNotHoldTheCard) {
  begin("s1");
  typed();
  scheduler->advance(1s);
  clock->wallOffset -= 3600;
  controller.setCaption("later words");
  scheduler->advance(2s);
  EXPECT_EQ(closes, 1);
}

TEST_F(AutoCloseDriverTest, ASessionThatIsNoLongerCurrentIsNotClosed) {
  begin("s1");
  typed();
  current = "other";  // the application moved on without telling the driver
  scheduler->advance(3s);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(driver.rules().session());
}

}  // namespace
}  // namespace tessary
