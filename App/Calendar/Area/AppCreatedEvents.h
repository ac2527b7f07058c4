// The user's own events, kept in "calendar_events.json" as whole records of
// strings (unknown keys survive every rewrite), and the typed month, day and
// time they are created from.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "App/Calendar/Area/UserCalendar.h"
#include "Core/Files/FaultHook.h"

namespace tessary::calendar {

using EventRecord = std::map<std::string, std::string>;
using EventRecords = std::vector<EventRecord>;

inline constexpr std::string_view kCalendarEventsLabel = "calendar events";
inline constexpr std::string_view kCalendarEventsFile = "calendar_events.json";
inline constexpr std::string_view kAppCreatedFlag = "tessary";

// The nearest date (last, this or next year) of the typed fields; none when
// the month is not a three-letter month, the day not a whole number, or the
// day or hour lie further out than a year or 99 hours carry.
std::optional<Date> resolveEventDate(const std::string& month, const std::string& day, const std::string& time,
                                     Date now, const UserCalendar& calendar);

// The UUID text in upper case; none when the text is not a UUID.
std::optional<std::string> canonicalUUID(const std::string& text);

std::optional<Vault::Event> userEvent(const EventRecord& record, Date now, const UserCalendar& calendar);
std::vector<Vault::Event> userEvents(const EventRecords& records, Date now, const UserCalendar& calendar);
bool isUserEvent(const EventRecords& records, const std::string& id);

// None when there is no file; SidecarError::unreadable("calendar events")
// when it is not an array of objects of strings.
std::optional<EventRecords> readEventRecords(const std::filesystem::path& supportDirectory,
                                             const files::FaultHook& hook = {});
// Refuses (wouldOverwriteUnreadable) while the file was unreadable; write
// failures are SidecarError::unwritable.
void writeEventRecords(const std::filesystem::path& supportDirectory, const EventRecords& records, bool unreadable,
                       const files::FaultHook& hook = {});

// The record of a new event, checked in order: the title, the date. Throws
// SidecarError::unwritable("calendar events", …).
EventRecord newEventRecord(const std::string& title, const std::string& month, const std::string& day,
                           const std::string& time, Date now, const UserCalendar& calendar);

// The records with `id`'s title replaced; none when no record has the id.
std::optional<EventRecords> renamedRecords(const EventRecords& records, const std::string& id,
                                           const std::string& title);
// The records without those of `id`; none when none had it.
std::optional<EventRecords> withoutRecord(const EventRecords& records, const std::string& id);
// The records with `id`'s notes set; none when no record has the id.
std::optional<EventRecords> withNotes(const EventRecords& records, const std::string& id, const std::string& notes);

// The reminder identifier of an app-created event.
std::string localReminderIdentifier(const std::string& id);

}  // namespace tessary::calendar
