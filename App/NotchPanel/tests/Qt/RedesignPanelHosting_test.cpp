#include "App/NotchPanel/Qt/RedesignPanelHosting.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "App/NotchPanel/Qt/DictationAutoCloseDriver.h"
#include "App/NotchPanel/Qt/RedesignPanelController.h"
#include "PanelTestSupport.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::FakeScreens;
using testing::FakeWindow;
using testing::JumpingClock;
using testing::ManualScheduler;
using testing::WindowLog;

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    screens->screen = FakeScreens::flat();
    host = std::make_unique<RedesignPanelHosting>(
        &controller, [this](RedesignPanelHosting&) { return std::make_unique<FakeWindow>(log); }, screens, scheduler,
        preferences, clock);
  }

  std::shared_ptr<JumpingClock> clock = std::make_shared<JumpingClock>();
  std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
  std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
  std::shared_ptr<WindowLog> log = std::make_shared<WindowLog>();
  NotchPreferences preferences{std::make_shared<MemoryPreferenceStore>()};
  RedesignPanelController controller;
  std::unique_ptr<RedesignPanelHosting> host;
};

TEST_F(HostTest, ShowPlacesTheWindowAndPresentsOnTheNextTurn) {
  host->show();
  EXPECT_EQ(log->created, 1);
  EXPECT_TRUE(log->onScreen);
  EXPECT_EQ(log->position, (std::pair<double, double>{800 - 340, 0}));
  EXPECT_EQ(controller.placement(), (NotchPlacement{30, 190, 800}));
  EXPECT_FALSE(controller.presented());
  scheduler->turn();
  EXPECT_TRUE(controller.presented());

  host->show();  // again: same window, entrance replayed
  EXPECT_EQ(log->created, 1);
  EXPECT_FALSE(controller.presented());
  scheduler->turn();
  EXPECT_TRUE(controller.presented());
}

TEST_F(HostTest, HideResetsTheControllerOnceTheDrawerHasLeft) {
  host->show();
  scheduler->turn();
  controller.setMode(RedesignPanel::Mode::recall);
  controller.setRecallAnswer("Friday.");
  controller.setPointerInside(true);
  host->hide();
  EXPECT_FALSE(controller.presented());
  EXPECT_FALSE(controller.pointerInside());
  EXPECT_EQ(log->regions.back(), std::optional(std::vector<PanelRect>{})) << "clicks pass through at once";
  scheduler->advance(319ms);
  EXPECT_TRUE(log->onScreen);
  EXPECT_EQ(controller.recallAnswer(), "Friday.");
  scheduler->advance(1ms);
  EXPECT_FALSE(log->onScreen);
  EXPECT_TRUE(controller.recallAnswer().isEmpty());
  EXPECT_EQ(controller.mode(), RedesignPanel::Mode::dictate);
}

TEST_F(HostTest, HideThenShowWithinTheDelayKeepsEverything) {
  host->show();
  scheduler->turn();
  controller.setCaption("words");
  host->hide();
  scheduler->advance(100ms);
  host->show();
  scheduler->advance(1s);
  EXPECT_TRUE(log->onScreen);
  EXPECT_TRUE(controller.presented());
  EXPECT_EQ(controller.caption(), "words");
}

// The hide's delayed step lands after show() but before show()'s next turn,
// while `presented` is still false.
TEST_F(HostTest, AnOldHideLandingBeforeShowsTurnLeavesTheNewDictationAlone) {
  host->show();
  scheduler->turn();
  host->hide();
  scheduler->advance(300ms);
  host->show();
  controller.setCaption("new dictation");
  controller.setPhase(DictatePhase::listening);
  scheduler->advance(20ms, /*runTurns=*/false);
  EXPECT_TRUE(log->onScreen);
  EXPECT_EQ(controller.caption(), "new dictation");
  EXPECT_EQ(controller.phase(), DictatePhase::listening);
  scheduler->settle();
  EXPECT_TRUE(controller.presented());
}

// A hide in show()'s own turn must not be undone by show()'s deferred step.
TEST_F(HostTest, AHideInShowsTurnStaysHidden) {
  host->show();
  host->hide();
  scheduler->settle();
  EXPECT_FALSE(controller.presented());
  EXPECT_EQ(log->regions.back(), std::optional(std::vector<PanelRect>{}));
  scheduler->advance(320ms);
  EXPECT_FALSE(log->onScreen);
}

TEST_F(HostTest, ClicksLandOnTheWholeWindowUntilTheViewReportsThenOnTheShape) {
  host->show();
  scheduler->turn();
  EXPECT_EQ(log->regions.back(), std::nullopt);
  host->setIslandHeight(180);
  scheduler->advance(40ms);
  EXPECT_EQ(log->regions.back(), std::optional(std::vector<PanelRect>{{80, 0, 520, 180}}));
  controller.setCollapsed(true);
  host->setIslandHeight(54);
  scheduler->advance(40ms);
  EXPECT_EQ(log->regions.back(), std::optional(std::vector<PanelRect>{{245, 0, 190, 54}}));
  host->setMenuRect(PanelRect{300, 54, 160, 120});
  scheduler->advance(40ms);
  EXPECT_EQ(log->regions.back(), (std::optional(std::vector<PanelRect>{{245, 0, 190, 54}, {300, 54, 160, 120}})));
  auto applied = log->regions.size();
  scheduler->advance(400ms);
  EXPECT_EQ(log->regions.size(), applied) << "an unchanged shape is not set again";
}

TEST_F(HostTest, PointerInsideIsPublishedOnlyWhenItChanges) {
  host->show();
  scheduler->turn();
  host->setIslandHeight(180);
  QSignalSpy spy(&controller, &RedesignPanelController::pointerInsideChanged);
  log->pointer = {300, 100};
  scheduler->advance(200ms);
  EXPECT_TRUE(controller.pointerInside());
  log->pointer = {20, 100};
  scheduler->advance(200ms);
  EXPECT_FALSE(controller.pointerInside());
  log->pointer = {300, 100};
  scheduler->advance(40ms);
  host->pointerLeft();
  EXPECT_FALSE(controller.pointerInside());
  EXPECT_EQ(spy.count(), 4);
}

TEST_F(HostTest, ScreenChangesRePlaceOnlyWhilePresented) {
  host->show();
  scheduler->turn();
  screens->screen = FakeScreens::flat(1600, 1920);
  screens->observers.notify();
  EXPECT_EQ(controller.placement().centerX, 2560);
  EXPECT_EQ(log->position->first, 2560 - 340);

  host->hide();
  scheduler->advance(1s);
  screens->screen = FakeScreens::flat(0, 1600);
  screens->observers.notify();
  EXPECT_EQ(controller.placement().centerX, 2560);
}

TEST_F(HostTest, WithoutAScreenTheWindowShowsWhereItWas) {
  screens->screen.reset();
  host->show();
  EXPECT_TRUE(log->onScreen);
  EXPECT_FALSE(log->position);
  EXPECT_EQ(controller.placement(), (NotchPlacement{24, 190, 0}));
}

TEST_F(HostTest, WithoutAWindowOnlyPresentedChanges) {
  RedesignPanelHosting windowless(&controller, [](RedesignPanelHosting&) { return nullptr; }, screens, scheduler,
                                  preferences, clock);
  windowless.show();
  scheduler->turn();
  EXPECT_TRUE(controller.presented());
  EXPECT_FALSE(windowless.hasWindow());
  windowless.hide();
  scheduler->advance(320ms);
  EXPECT_FALSE(controller.presented());
}

TEST_F(HostTest, TheAutoCloseDriverIsMadeOnceAndClosesThroughTheHost) {
  auto& driver = host->autoClose();
  EXPECT_EQ(&driver, &host->autoClose());
  driver.isCurrent = [](const NotchSessionID& id) { return id == "s1"; };
  host->show();
  scheduler->turn();
  driver.rules().start("s1");
  driver.reevaluate();
  controller.setResult(DictationResult{"d", "t", std::nullopt, "Editor", "id", true});
  controller.setPhase(DictatePhase::completed);
  scheduler->advance(3s);
  EXPECT_FALSE(controller.presented());
  scheduler->advance(320ms);
  EXPECT_FALSE(log->onScreen);
  EXPECT_FALSE(controller.result());
}

}  // namespace
}  // namespace tessary
