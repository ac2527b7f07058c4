// Reported calls and the demonstration meeting.
#include <qcoro/qcorotask.h>

#include "DelegateFixture.h"

namespace tessary::lifecycle::test {
namespace {

class CallsAndDemos : public DelegateFixture {
 protected:
  void SetUp() override {
    DelegateFixture::SetUp();
    env.startUp.meetingAutoArm = [this] { return autoArm; };
    env.startUp.showMeetingOffer = [this](const std::optional<std::string>& name) {
      offers.push_back(name.value_or("<front application>"));
    };
    env.startUp.demoOutput = [this](const std::string& line) { lines.push_back(line); };
    env.startUp.quit = [this] { ++quits; };
    env.ambientAction = [](const std::string& action, const std::string&) { return action + ":\nfirst\nsecond"; };
  }
  std::string autoArm = "auto";
  std::vector<std::string> offers;
  std::vector<std::string> lines;
  int quits = 0;
};

TEST_F(CallsAndDemos, AutoStartsAVerifiedCallAndOffersTheRest) {
  auto& d = make();
  d.handleDetectedCall("Zoom", CallBasis::browserUnverified);
  EXPECT_EQ(offers, std::vector<std::string>{"Zoom"});
  EXPECT_TRUE(idle());

  recording->startGate.close();
  d.handleDetectedCall("Zoom", CallBasis::app);
  EXPECT_EQ(d.meetingPhase(), MeetingPhase::starting);
  d.handleDetectedCall("Teams", CallBasis::app);  // a meeting runs: nothing
  EXPECT_EQ(offers.size(), 1u);
  recording->startGate.open();
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));

  autoArm = "off";
  d.handleDetectedCall("Zoom", CallBasis::app);
  EXPECT_TRUE(idle());
  EXPECT_EQ(offers.size(), 1u);
}

TEST_F(CallsAndDemos, TheOfferStartsRecordingOrGoesAwayByItself) {
  env.startUp.showMeetingOffer = nullptr;  // the delegate's own offer
  env.frontApplicationName = [] { return std::optional<std::string>("Firefox"); };
  autoArm = "offer";
  auto& d = make();
  d.handleDetectedCall("Zoom", CallBasis::app);
  EXPECT_TRUE(panel.offering());
  EXPECT_EQ(panel.meetingTitle(), "Zoom call");
  EXPECT_EQ(panel.mode(), RedesignPanel::Mode::ambient);
  ASSERT_TRUE(spinUntil([&] { return clock->sleeperCount() >= 1; }));
  clock->advance(std::chrono::seconds(20));
  ASSERT_TRUE(spinUntil([&] { return !panel.offering(); })) << "dismissed after 20 s";

  d.showMeetingOffer(std::nullopt);
  EXPECT_EQ(panel.meetingTitle(), "Firefox call");
  const auto token = owner.acquire(AudioOwner::Holder::exporting);
  panel.onStartScribe();
  EXPECT_FALSE(panel.offering());
  EXPECT_EQ(panel.phase(), DictatePhase::unavailable);
  EXPECT_EQ(panel.note(), "Tessary is exporting all your data — finish or cancel that first.");
  owner.release(*token);

  d.showMeetingOffer("Teams");
  panel.onStartScribe();
  EXPECT_FALSE(panel.offering());
  EXPECT_TRUE(d.isMeetingBusy());
  ASSERT_TRUE(spinUntil([&] { return d.meetingPhase() == MeetingPhase::active; }));

  // One in-meeting action at a time, its answer shown while this meeting records.
  panel.onAmbientAction("Summarize so far");
  ASSERT_TRUE(spinUntil([&] { return !panel.ambientResult().isEmpty(); }));
  EXPECT_EQ(panel.ambientResult(), "Summarize so far:\nfirst\nsecond");
  EXPECT_FALSE(panel.runningAction());
  d.stopMeeting();
  ASSERT_TRUE(spinUntil([&] { return idle(); }));
}

TEST_F(CallsAndDemos, DemoMeetingRecordsStopsAndQuits) {
  env.startUp.arguments = {"tessary", "--demo-meeting", "3", "--demo-ambient"};
  env.ambientAction = [](const std::string& action, const std::string&) {
    return action + ":\nfirst\nsecond";
  };
  auto& d = make();
  d.applyDemoSwitches();
  bool finished = false;
  auto wait = [&]() -> QCoro::Task<> {
    co_await d.demoFinished();
    finished = true;
  };
  auto waiting = wait();
  for (int i = 0; i < 2000 && !finished; ++i) {
    spinFor(1);
    clock->advance(std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(finished);
  const std::vector<std::string> expected{
      "DEMO-MEETING starting capture…",
      "DEMO-MEETING doc=doc_meeting active=true — capturing 3s",
      "DEMO-MEETING ambient → Summarize so far…",
      "DEMO-MEETING ambient result: Summarize so far: | first | second",
      "DEMO-MEETING stopping → summarizing + extracting…",
      "DEMO-MEETING done doc=doc_meeting",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(idle());
}

}  // namespace
}  // namespace tessary::lifecycle::test
