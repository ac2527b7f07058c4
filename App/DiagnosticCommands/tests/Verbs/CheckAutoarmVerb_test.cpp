#include "App/DiagnosticCommands/Verbs/CheckAutoarmVerb.h"

#include <gtest/gtest.h>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

class ScriptedEvidence final : public live::MeetingCallEnvironment {
 public:
  live::MicCaptureSnapshot snapshot;
  std::map<std::string, std::vector<std::string>> titles;
  std::vector<live::CallCalendarEvent> events;
  live::MicCaptureSnapshot micCapture() override { return snapshot; }
  std::vector<std::string> runningApps() override {
    std::vector<std::string> apps;
    for (const auto& [app, _] : titles) apps.push_back(app);
    return apps;
  }
  std::optional<std::string> appName(const std::string&) override { return std::nullopt; }
  bool canReadTitles() override { return true; }
  std::vector<std::string> windowTitles(const std::string& bundleID) override { return titles[bundleID]; }
  std::vector<live::CallCalendarEvent> calendarEvents(Date) override { return events; }
};

TEST(CheckAutoarmVerb, PrintsTheEvidenceAndTheOneDecision) {
  auto evidence = std::make_shared<ScriptedEvidence>();
  evidence->snapshot = {false, std::nullopt, 2};
  AutoarmReadings readings{{"Com.Example.Ignored"}, "offer", false, true, false, Date{800'000'000}};
  {
    OutputCapture capture;
    runCheckAutoarm(evidence, readings);
    EXPECT_EQ(capture.out(),
              "Mic live (default input): no\n"
              "Capturing apps: unknown (process list unreadable, or no capturing process could be named)\n"
              "Unattributed capturing processes: 2\n"
              "Title reading: Screen Recording no, Accessibility yes\n"
              "Calendar readable: no (all calendars; the Calendar selection is not applied here)\n"
              "Browser title match: not checked\nCalendar match: not checked\n"
              "Ignore list: Com.Example.Ignored\nSetting (meeting.autoArm): offer\n→ Decision: no call.\n"
              "(The running app also waits for each app's first 25 s of capture and decides once per call; this check "
              "decides once, now.)\n");
  }
  // Only an ignored application captures: the calendar is not checked.
  evidence->snapshot = {true, std::vector<std::string>{"com.example.ignored"}, 0};
  readings.ignoredApps = {};
  OutputCapture capture;
  runCheckAutoarm(evidence, {{"COM.EXAMPLE.IGNORED"}, "auto", true, true, true, Date{800'000'000}});
  const std::string out = capture.out();
  EXPECT_NE(out.find("Capturing apps: com.example.ignored\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Calendar match: not checked\nIgnore list: COM.EXAMPLE.IGNORED\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace tessary::headless
