#include "App/MeetingLifecycle/SpeechModelTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessary::lifecycle {
namespace {

TEST(SpeechModelTexts, ProgressIsTheWholePercentWithinRange) {
  const std::pair<double, int> cases[] = {{0, 0},     {0.004, 0},  {0.5, 50}, {0.999, 99},
                                          {1.0, 100}, {1.7, 100}, {-0.2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& [progress, percent] : cases) EXPECT_EQ(wholePercent(progress), percent) << progress;
}

TEST(SpeechModelTexts, SentencesNameTheProgressAndTheKey) {
  EXPECT_EQ(modelsDownloadingCaption(0.999),
            "Downloading Tessary's new models — 99%. Dictation is ready when this finishes.");
  EXPECT_EQ(speechModelDownloadNote(1.0), "Downloading the speech model… 100%");
  EXPECT_EQ(allModelsReadyCaption("Ctrl+Alt+Space"), "All models are ready — tap Ctrl+Alt+Space to dictate.");
  EXPECT_EQ(speechModelReadyCaption("F9"), "The speech model is ready — tap F9 to dictate.");
}

}  // namespace
}  // namespace tessary::lifecycle
