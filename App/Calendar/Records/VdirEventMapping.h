// How the calendar folder's calendars and occurrences become accounts,
// calendars and provider events.
#pragma once

#include <string>
#include <vector>

#include "App/Calendar/Records/CalendarRecords.h"
#include "Platform/Calendar/VdirCalendarStore.h"

namespace tessary::calendar {

// "local" for calendars directly in the root, else the account folder name.
std::string accountIDOf(const platform::VdirCalendar& calendar);
// iCloud, Google, Exchange by the account folder's name, else other; the
// root's calendars are the local account.
CalendarAccount::Kind accountKindOf(const platform::VdirCalendar& calendar);
// Accounts in order of first appearance, each with its calendars by title.
std::vector<AccountCalendars> accountsOf(const std::vector<platform::VdirCalendar>& calendars);
// One occurrence as a provider event; `userName` picks the attendee whose
// answer is the user's participation.
ProviderEvent providerEvent(const platform::VdirOccurrence& occurrence, const std::string& accountID,
                            const std::string& userName);

}  // namespace tessary::calendar
