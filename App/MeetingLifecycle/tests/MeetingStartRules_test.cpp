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

}  // namespace
}  // namespace tessary::lifecycle
