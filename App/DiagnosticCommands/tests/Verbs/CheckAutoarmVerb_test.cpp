#include "App/DiagnosticCommands/Verbs/CheckAutoarmVerb.h"

#include <gtest/gtest.h>

#include <map>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"

namespace tessary::headless {
namespace {

class SampleEnvironment final : public live::MeetingCallEnvironment {
 public:
  live::MicCaptureSnapshot capture;
  std::map<std::string, std::vector<std::string>> titles;
  std::vector<live::CallCalendarEvent> events;

  live::MicCaptureSnapshot micCapture() override { return capture; }
  std::vector<std::string> runningApps() override { return {}; }
  std::optional<std::string> appName(const std::string&) override { return std::nullopt; }
  bool canReadTitles() override { return true; }
  std::vector<std::string> windowTitles(const std::string& id) override { return titles[id]; }
  std::vector<live::CallCalendarEvent> calendarEvents(Date) override { return events; }
};

const Date kNow = Date::fromReferenceSeconds(1000);
const std::string kClosing =
    "(The running app also waits for each app's first 25 s of capture and decides once per call; this check decides "
    "once, now.)\n";

std::string run(const std::shared_ptr<SampleEnvironment>& environment, std::vector<std::string> ignored) {
  OutputCapture capture;
  runCheckAutoarm({environment, std::move(ignored), "offer", true, false, true, kNow});
  EXPECT_EQ(capture.err(), "");
  return capture.out();
}

TEST(CheckAutoarmVerb, ABrowserCallByItsTitle) {
  auto environment = std::make_shared<SampleEnvironment>();
  environment->capture = {true, std::vector<std::string>{"com.google.Chrome"}, 2};
  environment->titles["com.google.Chrome"] = {"   ", "Inbox", "Meet - abc-defg-hij"};
  environment->events = {{kNow.adding(-60), kNow.adding(600), false, false, false, "Zoom"}};
  EXPECT_EQ(run(environment, {"Com.Example.Other"}),
            "Mic live (default input): yes\n"
            "Capturing apps: com.google.Chrome\n"
            "Unattributed capturing processes: 2\n"
            "Title reading: Screen Recording yes, Accessibility no\n"
            "Calendar readable: yes (all calendars; the Calendar selection is not applied here)\n"
            "Browser title match (com.google.Chrome): Google Meet\n"
            "Calendar match: Zoom\n"
            "Ignore list: Com.Example.Other\n"
            "Setting (meeting.autoArm): offer\n"
            "→ Decision: call — \"Google Meet call\" (browserTitle(\"com.google.Chrome\")).\n" +
                kClosing);
}

TEST(CheckAutoarmVerb, IgnoredOrDedicatedAppsLeaveTheCalendarUnchecked) {
  struct Case {
    std::optional<std::vector<std::string>> capturing;
    std::vector<std::string> ignored;
    std::string capturingLine, calendarLine, ignoreLine;
  };
  const Case cases[] = {
      {std::vector<std::string>{"com.google.Chrome"}, {"COM.GOOGLE.CHROME"}, "com.google.Chrome", "not checked",
       "COM.GOOGLE.CHROME"},
      {std::vector<std::string>{"com.google.Chrome", "us.zoom.xos"}, {}, "com.google.Chrome, us.zoom.xos",
       "not checked", "empty"},
      {std::vector<std::string>{}, {}, "none", "not checked", "empty"},
  };
  for (const auto& c : cases) {
    auto environment = std::make_shared<SampleEnvironment>();
    environment->capture = {false, c.capturing, 0};
    environment->events = {{kNow.adding(-60), kNow.adding(600), false, false, false, "Zoom"}};
    const std::string out = run(environment, c.ignored);
    EXPECT_NE(out.find("Capturing apps: " + c.capturingLine + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Calendar match: " + c.calendarLine + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Ignore list: " + c.ignoreLine + "\n"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(kClosing));
  }
}

TEST(CheckAutoarmVerb, UnknownCapturingAppsAndNoCall) {
  auto environment = std::make_shared<SampleEnvironment>();
  EXPECT_EQ(run(environment, {}),
            "Mic live (default input): no\n"
            "Capturing apps: unknown (process list unreadable, or no capturing process could be named)\n"
            "Title reading: Screen Recording yes, Accessibility no\n"
            "Calendar readable: yes (all calendars; the Calendar selection is not applied here)\n"
            "Browser title match: not checked\n"
            "Calendar match: not checked\n"
            "Ignore list: empty\n"
            "Setting (meeting.autoArm): offer\n"
            "→ Decision: no call.\n" +
                kClosing);
}

}  // namespace
}  // namespace tessary::headless
