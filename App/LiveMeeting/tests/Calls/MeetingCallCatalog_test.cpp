#include "App/LiveMeeting/Calls/MeetingCallCatalog.h"

#include <gtest/gtest.h>

namespace tessary::live {
namespace {

using Basis = MeetingCall::Basis;
namespace Catalog = MeetingCallCatalog;

MeetingCallInputs capturing(std::vector<std::string> apps) {
  MeetingCallInputs inputs;
  inputs.capturingApps = std::move(apps);
  inputs.micLive = true;
  return inputs;
}

TEST(MeetingCallCatalogTest, DedicatedAppsOutrankBrowsersAndNameThemselves) {
  auto inputs = capturing({"com.google.Chrome", "us.zoom.xos"});
  inputs.canReadTitles = true;
  inputs.browserTitles["com.google.Chrome"] = {"Meet - abc-defg-hij"};
  EXPECT_EQ(Catalog::detectCall(inputs), (MeetingCall{"Zoom", Basis::app, "us.zoom.xos"}));

  inputs = capturing({"US.ZOOM.XOS"});
  inputs.appNames["US.ZOOM.XOS"] = "zoom.us";
  EXPECT_EQ(Catalog::detectCall(inputs), (MeetingCall{"Zoom", Basis::app, "us.zoom.xos"}));

  inputs = capturing({"com.microsoft.teams2"});
  EXPECT_EQ(Catalog::detectCall(inputs)->displayName, "Microsoft Teams");
  inputs.appNames["com.microsoft.teams2"] = "Microsoft Teams (work or school)";
  EXPECT_EQ(Catalog::detectCall(inputs)->displayName, "Microsoft Teams (work or school)");

  inputs = capturing({"us.zoom.xos", "com.google.Chrome"});
  inputs.ignoredApps = {"Us.Zoom.Xos"};
  EXPECT_EQ(Catalog::detectCall(inputs), (MeetingCall{"Google Chrome", Basis::browserUnverified, "com.google.Chrome"}));
}

TEST(MeetingCallCatalogTest, BrowserTitlesFollowTheRules) {
  const struct {
    const char* title;
    std::optional<std::string> service;
  } cases[] = {
      {"(2) Meet - abc-defg-hij", "Google Meet"},
      {"Meet \u2013 abc-defg-hijk", std::nullopt},
      {"Inbox - Google Meet - Work", "Google Meet"},
      {"Zoom", std::nullopt},
      {"zoom meeting", "Zoom"},
      {"Chat | Microsoft Teams (work or school)", "Microsoft Teams"},
      {"Cisco Webex Meetings \u00b7 Room", "Webex"},
      {"GoToMeeting", "GoTo Meeting"},
      {"My Whereby notes", std::nullopt},
  };
  for (const auto& entry : cases) EXPECT_EQ(Catalog::titleService(entry.title), entry.service) << entry.title;

  auto inputs = capturing({"com.google.chrome"});
  inputs.canReadTitles = true;
  inputs.browserTitles["com.google.Chrome"] = {"   ", "Planning \u2014 Jitsi Meet"};
  EXPECT_EQ(Catalog::detectCall(inputs), (MeetingCall{"Jitsi Meet", Basis::browserTitle, "com.google.Chrome"}));
  inputs.browserTitles["com.google.Chrome"] = {"Inbox"};
  EXPECT_EQ(Catalog::detectCall(inputs), std::nullopt);  // titles were read and show no call
}

TEST(MeetingCallCatalogTest, CalendarEventsCountFromFiveMinutesBeforeTheirStart) {
  const Date ten = Date::fromReferenceSeconds(36000);
  auto inputs = capturing({"com.google.Chrome"});
  inputs.canReadTitles = true;
  inputs.calendarEvents = {{ten, ten.adding(1800), false, false, false, "Zoom"}};
  inputs.now = ten.adding(-240);
  EXPECT_EQ(Catalog::detectCall(inputs), (MeetingCall{"Zoom", Basis::calendar, "com.google.Chrome"}));
  for (double offset : {-360.0, 1800.0}) {
    inputs.now = ten.adding(offset);
    EXPECT_EQ(Catalog::detectCall(inputs), std::nullopt) << offset;
  }
  inputs.now = ten;
  for (auto event : {CallCalendarEvent{ten, ten.adding(60), true, false, false, "Zoom"},
                     CallCalendarEvent{ten, ten.adding(60), false, true, false, "Zoom"},
                     CallCalendarEvent{ten, ten.adding(60), false, false, true, "Zoom"},
                     CallCalendarEvent{ten, ten.adding(60), false, false, false, std::nullopt}}) {
    EXPECT_EQ(Catalog::calendarService({event}, ten), std::nullopt);
  }
}

TEST(MeetingCallCatalogTest, FallbacksWhenTitlesOrCaptureAreUnknown) {
  auto inputs = capturing({"org.mozilla.firefox", "com.apple.Safari"});
  EXPECT_EQ(Catalog::detectCall(inputs), (MeetingCall{"Firefox", Basis::browserUnverified, "org.mozilla.firefox"}));
  inputs.appNames["org.mozilla.firefox"] = "Firefox ESR";
  EXPECT_EQ(Catalog::detectCall(inputs)->displayName, "Firefox ESR");

  MeetingCallInputs unknown;
  unknown.micLive = true;
  unknown.runningApps = {"org.gnome.Nautilus", "com.apple.Safari"};
  EXPECT_EQ(Catalog::detectCall(unknown), (MeetingCall{std::nullopt, Basis::legacyRule, std::nullopt}));
  unknown.ignoredApps = {"com.apple.safari"};
  EXPECT_EQ(Catalog::detectCall(unknown), std::nullopt);
  unknown.ignoredApps = {};
  unknown.micLive = false;
  EXPECT_EQ(Catalog::detectCall(unknown), std::nullopt);

  auto empty = capturing({});
  empty.runningApps = {"us.zoom.xos"};
  EXPECT_EQ(Catalog::detectCall(empty), std::nullopt);
}

TEST(MeetingCallCatalogTest, LinkServicesMatchOnDotBoundaries) {
  EXPECT_EQ(Catalog::service("https://us02web.zoom.us/j/123"), "Zoom");
  EXPECT_EQ(Catalog::service("https://zoom.us/j/1"), "Zoom");
  EXPECT_EQ(Catalog::service("https://notzoom.us/j/1"), std::nullopt);
  EXPECT_EQ(Catalog::service("https://teams.live.com/meet/1"), "Microsoft Teams");
  EXPECT_EQ(Catalog::service(std::nullopt, std::nullopt, "Join at https://meet.google.com/abc-defg-hij thanks"),
            "Google Meet");
  EXPECT_EQ(Catalog::service("https://example.com", "Room 4", "no link here"), std::nullopt);
}

}  // namespace
}  // namespace tessary::live
