#include "App/MeetingLifecycle/CaptureOwnership.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

TEST(CaptureOwnership, CombinedBusyReasonPutsOtherWorkFirst) {
  struct Row {
    CaptureOwnership ownership;
    bool pendingStart;
    std::optional<std::string> other;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {CaptureOwnership::draining("s"), false, "A meeting is recording — stop it first.",
       "A meeting is recording — stop it first."},
      {CaptureOwnership::capturing("s"), false, std::nullopt, "Dictation is running — finish that first."},
      {CaptureOwnership::draining("s"), true, std::nullopt, "Dictation is finishing — try again in a moment."},
      {CaptureOwnership{}, true, std::nullopt, "A dictation is about to start — finish that first."},
      {CaptureOwnership{}, false, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(combinedBusyReason(row.ownership, row.pendingStart, row.other), row.expected);
}

}  // namespace
}  // namespace tessary::lifecycle
