#include "App/MeetingLifecycle/DictationWatchdogs.h"

#include <gtest/gtest.h>

namespace tessary::lifecycle {
namespace {

TEST(DictationWatchdogs, CaptureWatchTellsADeadMicrophoneFromSilence) {
  EXPECT_EQ(captureWatchVerdict(0, 0), CaptureWatchVerdict::noChunks);
  EXPECT_EQ(captureWatchVerdict(40, 0.004f), CaptureWatchVerdict::belowSpeechLevel);
  EXPECT_EQ(captureWatchVerdict(40, 0.006f), CaptureWatchVerdict::keepListening);
}

TEST(DictationWatchdogs, ActivityCountdownAndItsReplacement) {
  struct Row {
    double idle;
    std::string current;
    std::optional<std::string> note;
  };
  const Row rows[] = {
      {10, "", std::nullopt},
      {75, "", "Still listening — auto-stops in 15s"},
      {80, "", "Still listening — auto-stops in 10s"},
      {89.2, "", "Still listening — auto-stops in 1s"},
      {2, "Still listening — auto-stops in 5s", "Tap F8 again or Stop to finish"},
      {2, "Your custom vocabulary couldn’t be read, so replacements are off.", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(activityNote(row.idle, row.current, "F8"), row.note) << row.idle;
}

TEST(DictationWatchdogs, ADrainingDictationIsNeverReleasedByForce) {
  EXPECT_TRUE(shouldForceRelease(true, false));
  EXPECT_FALSE(shouldForceRelease(true, true)) << "its end and save would be lost";
  EXPECT_FALSE(shouldForceRelease(false, false));
}

}  // namespace
}  // namespace tessary::lifecycle
