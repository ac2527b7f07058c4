#include "App/Calendar/Area/AppCreatedEvents.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "App/Shell/Rules/SidecarError.h"
#include "Core/Files/AtomicFile.h"

namespace tessary::calendar {
namespace {

namespace fs = std::filesystem;
const UserCalendar kUTC("UTC", "en_US");

Date utc(int year, int month, int day, int hour = 0, int minute = 0) {
  return *kUTC.date(year, month, day, hour, minute);
}

TEST(ResolveEventDate, TypedDatesTable) {
  const Date now = utc(2026, 12, 17, 10);
  const struct {
    const char* month;
    const char* day;
    const char* time;
    std::optional<Date> expected;
  } cases[] = {
      {"JUL", "14", "", utc(2026, 7, 14)},
      {" jul", " 14", "7:30 pm", utc(2026, 7, 14, 19, 30)},
      {"JAN", "5", "", utc(2027, 1, 5)},
      {"JUL", "14", "12:15 AM", utc(2026, 7, 14, 0, 15)},
      {"JUL", "14", "12:15 PM", utc(2026, 7, 14, 12, 15)},
      {"JUL", "14", "19:30", utc(2026, 7, 14, 19, 30)},
      {"JUL", "14", "7pm", utc(2026, 7, 14)},
      {"JUL", "14", ":45", utc(2026, 7, 14, 0, 45)},
      {"JUL", "14", "9:5", utc(2026, 7, 14, 9, 5)},
      {"JUL", "14", "10:305", utc(2026, 7, 14, 10, 30)},
      {"JUL", "+14", "", utc(2026, 7, 14)},
      {"JUL", "0", "", utc(2026, 6, 30)},
      {"JUL", "14", "25:00", utc(2026, 7, 15, 1)},
      {"JULY", "14", "", std::nullopt},
      {"SEPT", "14", "", std::nullopt},
      {"JUL", "", "", std::nullopt},
      {"JUL", "14th", "", std::nullopt},
      {"JUL", "1 4", "", std::nullopt},
      {"JUL", "367", "", std::nullopt},
      {"JUL", "-367", "", std::nullopt},
      {"JUL", "99999999999999", "", std::nullopt},
      {"JUL", "14", "100:00", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveEventDate(c.month, c.day, c.time, now, kUTC), c.expected)
        << c.month << "/" << c.day << "/" << c.time;
  EXPECT_EQ(resolveEventDate("DEC", "30", "", utc(2027, 1, 2), kUTC), utc(2026, 12, 30));
}

TEST(AppCreatedEvents, RecordsBecomeEvents) {
  const Date now = utc(2026, 12, 17);
  const auto record = newEventRecord("  Planning \n", " jul", "14", "9:00", now, kUTC);
  EXPECT_EQ(record.at("title"), "Planning");
  EXPECT_EQ(record.at("month"), " JUL");
  EXPECT_EQ(record.at("notes"), "");
  EXPECT_EQ(record.at("start"), "1784019600.0");
  EXPECT_TRUE(canonicalUUID(record.at("id")));
  EXPECT_EQ(*canonicalUUID(record.at("id")), record.at("id"));

  auto event = userEvent(record, now, kUTC);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->flag, "tessary");
  EXPECT_EQ(event->duration, "tessary event");
  EXPECT_EQ(event->start, utc(2026, 7, 14, 9));
  EXPECT_TRUE(isUserEvent({record}, event->id));
  EXPECT_TRUE(event->yourNotes.empty());

  EventRecord loose{{"title", "x"}, {"month", "JUL"}, {"day", "14"}, {"notes", "a\nb"}, {"start", " 5"}};
  const auto first = userEvent(loose, now, kUTC);
  EXPECT_EQ(first->start, utc(2026, 7, 14));
  EXPECT_EQ(first->yourNotes, (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(first->id, userEvent(loose, now, kUTC)->id);
  EXPECT_FALSE(isUserEvent({loose}, first->id));
  EXPECT_FALSE(userEvent({{"month", "JUL"}}, now, kUTC));
  EXPECT_FALSE(userEvent({}, now, kUTC));
}

TEST(AppCreatedEvents, CreationErrorsInOrder) {
  const Date now = utc(2026, 12, 17);
  try {
    newEventRecord("  ", "nope", "", "", now, kUTC);
    FAIL();
  } catch (const SidecarError& error) {
    EXPECT_EQ(error.errorDescription(), "Your calendar events couldn’t be saved: the title is empty");
  }
  try {
    newEventRecord("x", "nope", "", "", now, kUTC);
    FAIL();
  } catch (const SidecarError& error) {
    EXPECT_EQ(error.reason(), "that date couldn’t be read — use a month like JUL and a day like 14");
  }
}

TEST(AppCreatedEvents, RenameDeleteAndNotesKeepUnknownKeys) {
  const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  const EventRecords records = {{{"id", id}, {"title", "a"}, {"extra", "kept"}}, {{"title", "no id"}}};
  const auto renamed = renamedRecords(records, "0f8fad5b-d9cb-469f-a165-70867728950e", "b");
  ASSERT_TRUE(renamed);
  EXPECT_EQ((*renamed)[0].at("title"), "b");
  EXPECT_EQ((*renamed)[0].at("extra"), "kept");
  EXPECT_FALSE(renamedRecords(records, "11111111-1111-1111-1111-111111111111", "b"));
  EXPECT_EQ(withoutRecord(records, id)->size(), 1u);
  EXPECT_FALSE(withoutRecord(records, "11111111-1111-1111-1111-111111111111"));
  EXPECT_EQ((*withNotes(records, id, ""))[0].at("notes"), "");
  EXPECT_EQ(localReminderIdentifier("0f8fad5b-d9cb-469f-a165-70867728950e"), "tessary.meeting.local|" + id);
}

TEST(AppCreatedEvents, FileReadAndWrite) {
  const fs::path dir = fs::temp_directory_path() / ("calev-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  EXPECT_FALSE(readEventRecords(dir));
  const EventRecords records = {{{"id", "X"}, {"title", "a"}}};
  writeEventRecords(dir, records, false);
  EXPECT_EQ(readEventRecords(dir), records);
  for (const char* text : {"{}", "[{\"a\":1}]", "[1]", ""}) {
    std::ofstream(dir / kCalendarEventsFile) << text;
    EXPECT_THROW(readEventRecords(dir), SidecarError) << text;
    EXPECT_THROW(writeEventRecords(dir, records, true), SidecarError);
    EXPECT_EQ(files::readFile(dir / kCalendarEventsFile), text);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tessary::calendar
