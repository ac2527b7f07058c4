#include "App/MeetingLifecycle/MeetingStartRules.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

TEST(MeetingStartRules, PhaseRefusals) {
  using P = MeetingPhase;
  EXPECT_FALSE(meetingStartPhaseRefusal(P::idle));
  EXPECT_EQ(meetingStartPhaseRefusal(P::active), "A meeting is already being recorded.");
  EXPECT_EQ(meetingStartPhaseRefusal(P::starting), "A meeting is already starting.");
  for (const P busy : {P::stopping, P::recovering}) {
    EXPECT_EQ(meetingStartPhaseRefusal(busy), "The last meeting is still being processed. Try again in a moment.");
  }
}

TEST(MeetingStartRules, TitleIsTrimmedAndDefaultsToMeeting) {
  struct Row {
    std::optional<std::string> given, pending;
    std::string shown;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, "Meeting"},
      {"   ", "", "Meeting"},
      {" \n Weekly sync\t\n", "Weekly sync", "Weekly sync"},
  };
  for (const auto& row : rows) {
    const auto pending = pendingMeetingTitle(row.given);
    EXPECT_EQ(pending, row.pending);
    EXPECT_EQ(meetingDisplayTitle(pending), row.shown);
  }
}

TEST(MeetingStartRules, ElapsedTextKeepsMinutesPastTheHour) {
  const std::pair<long long, std::string> rows[] = {{0, "0:00"}, {61, "1:01"}, {605, "10:05"}, {4500, "75:00"}};
  for (const auto& [seconds, text] : rows) EXPECT_EQ(meetingElapsedText(seconds), text) << seconds;
}

}  // namespace
}  // namespace tessary::lifecycle
