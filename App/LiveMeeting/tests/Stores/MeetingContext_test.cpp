#include "App/LiveMeeting/Stores/MeetingContext.h"

#include <gtest/gtest.h>

#include "App/LiveMeeting/tests/Support/SupportFolder.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Log/Log.h"

namespace tessary::live {
namespace {

constexpr const char* kHeading = "MEETING PREPARATION  (context only \u2014 NOT a record of what was said)\n";

TEST(MeetingContextTest, PreparationTextTellsOnlyWhatThereIs) {
  const struct {
    MeetingContext context;
    std::string expected;
  } cases[] = {
      {{.title = "Only a title"}, ""},
      {{.title = "t", .attendees = {"Ann", "Bob"}}, std::string(kHeading) + "Attendees: Ann, Bob\n"},
      {{.title = "t", .userNotes = {"   "}}, kHeading},
      {{.title = "t", .userNotes = {" \tAsk about budget  ", ""}, .priorMemory = {{"Met in May", "memory"}}},
       std::string(kHeading) + "Planned notes / questions:\n  - Ask about budget\nRelevant prior context:\n  - Met in May\n"},
  };
  for (const auto& entry : cases) EXPECT_EQ(entry.context.preparationText(), entry.expected);
}

TEST(MeetingContextTest, StoreRoundTripsAndReportsUnreadableFiles) {
  testing::SupportFolder support;
  std::vector<std::string> lines;
  log::ScopedSink sink([&](std::string_view line) { lines.emplace_back(line); });

  EXPECT_EQ(MeetingContextStore::load("doc_none"), std::nullopt);
  EXPECT_TRUE(lines.empty());

  MeetingContext context{.eventKey = "eventkit|cal|e1|100",
                         .occurrenceStart = Date::fromReferenceSeconds(100),
                         .title = "Weekly",
                         .attendees = {"Ann"},
                         .userNotes = {"n"},
                         .priorMemory = {{"x", "y"}}};
  MeetingContextStore::save(context, "doc_1");
  EXPECT_EQ(MeetingContextStore::load("doc_1"), context);

  files::writeFileAtomically(support.path() / "meeting_context/doc_2.json",
                             R"({"title":"t","userNotes":[],"priorMemory":[]})");
  EXPECT_EQ(MeetingContextStore::load("doc_2"), std::nullopt);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[MeetingContextStore] prep for doc_2 exists but could not be read: ", 0), 0u);

  files::writeFileAtomically(support.path() / "meeting_context/doc_3.json",
                             R"({"title":"t","attendees":[],"userNotes":[],"priorMemory":[]})");
  const auto minimal = MeetingContextStore::load("doc_3");
  ASSERT_TRUE(minimal);
  EXPECT_FALSE(minimal->eventKey || minimal->occurrenceStart || minimal->scheduledAt);

  MeetingContextStore::remove("doc_1");
  EXPECT_EQ(MeetingContextStore::load("doc_1"), std::nullopt);
  clearAllMeetingContexts();
  EXPECT_FALSE(std::filesystem::exists(support.path() / "meeting_context"));
}

}  // namespace
}  // namespace tessary::live
