#include "App/AppModel/Model/RelativeDayLabel.h"

#include <gtest/gtest.h>

namespace tessary::app {
namespace {

// 2026-03-10 10:00 in Berlin (CET, UTC+1) is 09:00 UTC.
const Date kNow = Date::fromUnixSeconds(1773133200);
constexpr double kDay = 86400;

TEST(RelativeDayLabel, DayRules) {
  struct Case {
    double offsetSeconds;
    const char* label;
  };
  const Case cases[] = {
      {0, "Today"},
      {-10 * 3600 + 60, "Today"},        // 00:01 today
      {-10 * 3600 - 60, "Yesterday"},    // 23:59 yesterday
      {-2 * kDay, "2d ago"},
      {-6 * kDay, "6d ago"},
      {-7 * kDay, "Mar 3"},
      {+1 * kDay, "Mar 11"},             // the future falls to the date
      {-40 * kDay, "Jan 29"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(relativeDayLabel(kNow.adding(c.offsetSeconds), kNow, "Europe/Berlin", "en_US"), c.label)
        << c.offsetSeconds;
}

TEST(RelativeDayLabel, DaysFollowTheCalendarZoneAcrossDaylightSaving) {
  // 2026-03-30 12:00 Berlin (CEST); 2026-03-28 12:00 was still CET, two days back.
  const Date now = Date::fromUnixSeconds(1774864800);
  EXPECT_EQ(relativeDayLabel(now.adding(-2 * kDay + 3600), now, "Europe/Berlin", "en_US"), "2d ago");
  // The same instant in a zone where it is already the next day.
  EXPECT_EQ(relativeDayLabel(now.adding(-13 * 3600), now, "Pacific/Kiritimati", "en_US"), "Yesterday");
}

}  // namespace
}  // namespace tessary::app
