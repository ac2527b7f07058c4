#include "App/LiveMeeting/Calls/CallSessionTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "App/LiveMeeting/Calls/MeetingAutoArm.h"
#include "Core/Json/JsonText.h"
#include "Core/Runtime/Clock.h"

namespace tessary::live {
namespace {

Date at(double seconds) { return Date::fromReferenceSeconds(seconds); }
using Keys = std::vector<std::string>;

TEST(CallSessionTrackerTest, ASessionIsOpenForItsFirstTwentyFiveSeconds) {
  CallSessionTracker tracker;
  for (int t = 0; t <= 24; t += 3) EXPECT_EQ(tracker.observe({"b"}, at(t), false), Keys{"b"}) << t;
  EXPECT_EQ(tracker.observe({"b"}, at(25), false), Keys{"b"});
  EXPECT_EQ(tracker.observe({"b"}, at(27), false), Keys{});
  EXPECT_TRUE(tracker.sessions.at("b").latched);
  // Gone for 9 s: the same latched session; for 10 s: released, and a new one starts.
  EXPECT_EQ(tracker.observe({}, at(36), false), Keys{});
  EXPECT_EQ(tracker.observe({"b"}, at(36), false), Keys{});
  EXPECT_EQ(tracker.observe({}, at(46), false), Keys{});
  EXPECT_TRUE(tracker.sessions.empty());
  EXPECT_EQ(tracker.observe({"b"}, at(49), false), Keys{"b"});
}

TEST(CallSessionTrackerTest, BusyKeepsNewWindowsClosedAndConsumesOpenOnes) {
  CallSessionTracker tracker;
  EXPECT_EQ(tracker.observe({"a"}, at(0), true), Keys{});
  EXPECT_FALSE(tracker.sessions.at("a").windowStart);
  EXPECT_EQ(tracker.observe({"a"}, at(40), false), Keys{"a"});  // opens when no longer busy
  tracker.observe({"a", "c"}, at(43), true);
  EXPECT_TRUE(tracker.sessions.at("a").latched);
  EXPECT_EQ(tracker.observe({"a", "c"}, at(46), false), Keys{"c"});
  // The wildcard has no time limit.
  EXPECT_EQ(tracker.observe({"*"}, at(0), false), Keys{"*"});
  EXPECT_EQ(tracker.observe({"*", "z"}, at(100), false), (Keys{"*", "z"}));
  tracker.latch({"*", "unknown"});
  EXPECT_EQ(tracker.observe({"*", "z"}, at(103), false), Keys{"z"});
}

// Evidence set by the test; counts what was asked.
class FakeEnvironment final : public MeetingCallEnvironment {
 public:
  MicCaptureSnapshot micCapture() override { return snapshot; }
  std::vector<std::string> runningApps() override { return running; }
  std::optional<std::string> appName(const std::string& id) override {
    if (auto found = names.find(id); found != names.end()) return found->second;
    return std::nullopt;
  }
  bool canReadTitles() override { return titlesReadable; }
  std::vector<std::string> windowTitles(const std::string& id) override { return titles[id]; }
  std::vector<CallCalendarEvent> calendarEvents(Date) override {
    ++calendarReads;
    return {};
  }
  MicCaptureSnapshot snapshot;
  std::vector<std::string> running;
  std::map<std::string, std::string> names;
  bool titlesReadable = true;
  std::map<std::string, std::vector<std::string>> titles;
  int calendarReads = 0;
};

TEST(MeetingAutoArmTest, ReportsACallOncePerSessionAndLatchesEveryCapturingApp) {
  auto environment = std::make_shared<FakeEnvironment>();
  auto detector = std::make_shared<MeetingAutoArm>(environment);
  double now = 0;
  detector->clock = [&] { return at(now); };
  std::vector<MeetingCall> calls;
  detector->onDetected = [&](const MeetingCall& call) { calls.push_back(call); };

  environment->snapshot = {true, Keys{"com.google.Chrome", "org.example.Recorder"}, 0};
  environment->titles["com.google.Chrome"] = {"Inbox"};
  detector->poll();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(environment->calendarReads, 1);
  now = 20;
  environment->titles["com.google.Chrome"] = {"Standup - Google Meet"};
  detector->poll();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (MeetingCall{"Google Meet", MeetingCall::Basis::browserTitle, "com.google.Chrome"}));
  EXPECT_TRUE(detector->tracker().sessions.at("org.example.Recorder").latched);
  now = 23;
  detector->poll();
  EXPECT_EQ(calls.size(), 1u);

  detector->isEnabled = [] { return false; };
  detector->poll();
  EXPECT_TRUE(detector->tracker().sessions.empty());
}

TEST(MeetingAutoArmTest, GatheringStopsAtADedicatedAppAndSkipsIgnoredOnes) {
  auto environment = std::make_shared<FakeEnvironment>();
  environment->names = {{"us.zoom.xos", "Zoom Workplace"}, {"com.google.Chrome", "Chrome"}};
  MeetingAutoArm detector(environment);
  auto inputs = detector.gatherInputs(Keys{"com.google.Chrome", "us.zoom.xos"}, true, {}, at(0));
  EXPECT_EQ(inputs.appNames.size(), 2u);
  EXPECT_FALSE(inputs.canReadTitles);
  EXPECT_EQ(environment->calendarReads, 0);
  inputs = detector.gatherInputs(Keys{"com.google.Chrome", "us.zoom.xos"}, true, {"US.zoom.xos"}, at(0));
  EXPECT_TRUE(inputs.canReadTitles);
  EXPECT_EQ(environment->calendarReads, 1);
  environment->running = {"a"};
  inputs = detector.gatherInputs(std::nullopt, true, {}, at(0));
  EXPECT_EQ(inputs.runningApps, Keys{"a"});
}

TEST(MeetingAutoArmTest, PollsAtOnceThenThreeSecondsAfterEachCycle) {
  auto clock = std::make_shared<ManualClock>();
  auto environment = std::make_shared<FakeEnvironment>();
  std::atomic<int> cycles{0};
  auto detector = std::make_shared<MeetingAutoArm>(environment);
  detector->isEnabled = [&] {
    ++cycles;
    return false;
  };
  Clock::withClock(clock, [&] { detector->start(); });
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_EQ(cycles, 1);
  clock->advance(std::chrono::milliseconds(2999));
  EXPECT_EQ(cycles, 1);
  clock->advance(std::chrono::milliseconds(1));
  for (int i = 0; i < 200 && cycles < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(cycles, 2);
  detector->stop();
}

TEST(MeetingAutoArmTest, IgnoreListOperations) {
  EXPECT_EQ(MeetingAutoArm::mergeIgnoredApps({" us.zoom.xos ", "US.ZOOM.XOS", ""}, {}, std::nullopt),
            Keys{"us.zoom.xos"});
  EXPECT_EQ(MeetingAutoArm::mergeIgnoredApps({"AI.Brakwell.Tessary"}, {"x"}, "ai.brakwell.tessary"), Keys{"x"});
  EXPECT_EQ(MeetingAutoArm::removingIgnoredApp("US.zoom.XOS", {"us.zoom.xos", "com.hnc.Discord"}),
            Keys{"com.hnc.Discord"});
  EXPECT_EQ(MeetingAutoArm::loadIgnoredApps(json::parse(R"(["a", 3])")), Keys{});
  EXPECT_EQ(MeetingAutoArm::loadIgnoredApps(json::parse(R"(["a", "A", "b"])")), (Keys{"a", "b"}));
  EXPECT_EQ(MeetingAutoArm::loadIgnoredApps(std::nullopt), Keys{});
}

}  // namespace
}  // namespace tessary::live
