// The calendar values carried by event rows: which provider event a row
// shows, its status and the user's answer. Plain values; the calendar area
// fills them.
#pragma once

#include <string>
#include <tuple>

#include "App/AppModel/Model/ValueEquality.h"

#include "Core/Base/Date.h"

namespace tessary {

enum class CalendarProvider { local, ics };
enum class CalendarEventStatus { tentative, confirmed, cancelled };
enum class CalendarParticipation { unknown, pending, accepted, declined, tentative };
enum class CalendarAuthorization { notDetermined, authorized, denied, restricted, unavailable };

struct CalendarEventKey {
  CalendarProvider provider = CalendarProvider::ics;
  std::string calendarID;
  std::string eventID;
  Date occurrenceStart;
  auto fields() const { return std::tie(provider, calendarID, eventID, occurrenceStart); }
  friend bool operator==(const CalendarEventKey& a, const CalendarEventKey& b) { return app::valueEqual(a, b); }
};

}  // namespace tessary
