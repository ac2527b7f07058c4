#include "Storage/Graph/CommitmentIdentity.h"

#include <cstdio>

#include "Storage/Graph/PersonIdentity.h"

namespace tessary::CommitmentIdentity {

std::string normalize(std::string_view text, std::string_view localeID) {
  return PersonIdentity::normalize(text, localeID);
}

std::string dayKey(const std::optional<Date>& date, const DayCalendar& calendar) {
  if (!date) return "-";
  const std::optional<CalendarDay> day = calendar.day(*date);
  if (!day) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day->year, day->month, day->day);
  return text;
}

std::string key(std::string_view text, const std::optional<std::string>& owedBy,
                const std::optional<std::string>& owedTo, const std::optional<Date>& due,
                const DayCalendar& calendar, std::string_view localeID) {
  std::string result = normalize(text, localeID);
  result += kPartSeparator;
  if (owedBy) result += normalize(*owedBy, localeID);
  result += kPartSeparator;
  if (owedTo) result += normalize(*owedTo, localeID);
  result += kPartSeparator;
  result += dayKey(due, calendar);
  return result;
}

std::string key(const Commitment& commitment, const DayCalendar& calendar, std::string_view localeID) {
  return key(commitment.text, commitment.owedBy, commitment.owedTo, commitment.due, calendar, localeID);
}

}  // namespace tessary::CommitmentIdentity
