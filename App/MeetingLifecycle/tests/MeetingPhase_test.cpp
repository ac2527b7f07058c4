#include "App/MeetingLifecycle/MeetingPhase.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessary::lifecycle {
namespace {

using P = MeetingPhase;
using H = AudioOwner::Holder;

TEST(MeetingPhase, FlagsAndSentenceFollowThePhase) {
  struct Row {
    P phase;
    MeetingFlags flags;
    const char* sentence;
  };
  const Row rows[] = {
      {P::idle, {false, false, false}, nullptr},
      {P::starting, {true, true, false}, "A meeting is starting — give it a moment."},
      {P::active, {true, true, true}, "A meeting is recording — stop it first."},
      {P::stopping, {false, true, false}, "A meeting is still finishing — try again in a moment."},
      {P::recovering, {false, true, false}, "A meeting is being rebuilt from its audio."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.phase));
    EXPECT_EQ(meetingFlags(row.phase), row.flags);
    EXPECT_EQ(meetingBusySentence(row.phase), row.sentence ? std::optional<std::string>(row.sentence) : std::nullopt);
  }
}

TEST(MeetingPhase, EverySetRefreshesEvenTheSamePhase) {
  std::vector<std::pair<P, MeetingFlags>> refreshes;
  MeetingPhaseState phase([&](P p, const MeetingFlags& flags) { refreshes.emplace_back(p, flags); });
  EXPECT_EQ(phase.get(), P::idle);
  phase.set(P::active);
  phase.set(P::active);
  phase.set(P::idle);
  ASSERT_EQ(refreshes.size(), 3u);
  EXPECT_EQ(refreshes[1], std::make_pair(P::active, meetingFlags(P::active)));
  EXPECT_EQ(refreshes[2].second, MeetingFlags{});
}

TEST(MeetingPhase, CaptureBusyAndItsReasonAreSeparateRules) {
  struct Row {
    const char* name;
    CaptureState state;
    bool busy;
    std::optional<std::string> reason;
  };
  const Row rows[] = {
      {"nothing", {}, false, std::nullopt},
      {"other recording holds the mic", {.audioOwnerHolder = H::external}, false, std::nullopt},
      {"in-app dictation holds the mic", {.audioOwnerHolder = H::inAppMic}, true, std::nullopt},
      {"deleting all data", {.audioOwnerHolder = H::deletingAllData}, true,
       std::string(refusal(H::deletingAllData))},
      {"exporting wins over a meeting", {.phase = P::active, .audioOwnerHolder = H::exporting}, true,
       std::string(refusal(H::exporting))},
      {"meeting wins over recall", {.phase = P::stopping, .isRunningRecall = true}, true,
       "A meeting is still finishing — try again in a moment."},
      {"recall wins over command", {.isRunningRecall = true, .isRunningCommand = true}, true,
       "Recall is listening — finish that first."},
      {"command", {.isRunningCommand = true}, true, "Rewrite is listening — finish that first."},
      {"screen capture", {.screenCaptureBusy = true}, true, "Another recording is using the microphone."},
      {"dictation's own hold has no sentence here", {.dictationHoldsCapture = true}, true, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(isCaptureBusy(row.state), row.busy);
    EXPECT_EQ(captureBusyReason(row.state), row.reason);
  }
}

}  // namespace
}  // namespace tessary::lifecycle
