#include "App/Shell/Rules/SidebarRows.h"

#include <gtest/gtest.h>

namespace tessary::shell {
namespace {

using app::Screen;

const SidebarRow& row(const std::vector<SidebarRow>& rows, Screen screen) {
  for (const SidebarRow& r : rows) {
    if (r.screen == screen) return r;
  }
  throw std::logic_error("no row");
}

TEST(SidebarRowsTest, ElevenRowsInThreeNumberedGroups) {
  const auto rows = sidebarRows({});
  ASSERT_EQ(rows.size(), 11u);
  std::vector<std::string> order;
  for (const auto& r : rows) order.push_back(r.id + ":" + r.groupHeader + ":" + r.groupNumber + (r.firstInGroup ? "*" : ""));
  EXPECT_EQ(order, (std::vector<std::string>{
                       "dictations:LIBRARY:00*", "scribe:LIBRARY:00", "transcripts:LIBRARY:00", "review:MEMORY:01*",
                       "chat:MEMORY:01", "commitments:MEMORY:01", "people:MEMORY:01", "calendar:MEMORY:01",
                       "vocab:CONFIGURE:02*", "templates:CONFIGURE:02", "settings:CONFIGURE:02"}));
  EXPECT_TRUE(rows.front().firstGroup);
  EXPECT_FALSE(row(rows, Screen::review).firstGroup);
}

TEST(SidebarRowsTest, CountsArePaddedButTheirAccessibilityValuesAreNot) {
  SidebarCounts counts;
  counts.dictations = 0;
  counts.meetings = 7;
  counts.finishedTranscripts = 123;
  counts.openCommitments = 4;
  counts.realPeople = 123;
  counts.events = 2;
  const auto rows = sidebarRows(counts);
  struct Case {
    Screen screen;
    std::optional<std::string> count;
    std::string value;
  };
  const Case cases[] = {
      {Screen::dictations, "00", "0 items"}, {Screen::scribe, "07", "7 items"},
      {Screen::transcripts, "123", "123 items"}, {Screen::commitments, "04", "4 open"},
      {Screen::people, "123", "123 people"}, {Screen::calendar, "02", "2 events"},
      {Screen::review, std::nullopt, ""}, {Screen::chat, std::nullopt, ""},
      {Screen::vocab, std::nullopt, ""}, {Screen::settings, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row(rows, c.screen).count, c.count) << app::rawValue(c.screen);
    EXPECT_EQ(row(rows, c.screen).accessibilityValue, c.value) << app::rawValue(c.screen);
  }
}

TEST(SidebarRowsTest, DotsForReviewAndTranscriptsInProgress) {
  SidebarCounts counts;
  counts.reviewNeedsAttention = true;
  counts.transcriptInProgress = true;
  const auto rows = sidebarRows(counts);
  EXPECT_TRUE(row(rows, Screen::review).reviewDot);
  EXPECT_TRUE(row(rows, Screen::review).attentionDot);
  EXPECT_EQ(row(rows, Screen::review).accessibilityValue, "Needs review");
  EXPECT_TRUE(row(rows, Screen::transcripts).attentionDot);
  EXPECT_FALSE(row(rows, Screen::transcripts).reviewDot);
  EXPECT_FALSE(row(rows, Screen::chat).attentionDot);
}

TEST(SidebarRowsTest, Breadcrumbs) {
  EXPECT_EQ(breadcrumb(Screen::scribe), "LIBRARY / MEETING SCRIBE");
  EXPECT_EQ(breadcrumb(Screen::settings), "CONFIGURE / SETTINGS");
  EXPECT_EQ(breadcrumb(Screen::chat), "MEMORY / CHAT");
  EXPECT_EQ(breadcrumb(Screen::vocab), "CONFIGURE / VOCABULARY");
}

}  // namespace
}  // namespace tessary::shell
