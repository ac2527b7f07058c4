#include "Transcription/Rolling/SileroPauseDetector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tessary {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A stretch of audio: a 440 Hz tone (speech to an energy detector) or silence.
struct Stretch {
  double seconds;
  bool voiced;
};

std::vector<float> audio(const std::vector<Stretch>& stretches) {
  std::vector<float> out;
  for (const auto& stretch : stretches) {
    const auto count = static_cast<std::size_t>(std::lround(stretch.seconds * 16000));
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(out.size()) / 16000;
      out.push_back(stretch.voiced ? static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t))
                                   : 0.0f);
    }
  }
  return out;
}

struct Reported {
  double time;
  double fedSeconds;  // audio fed when it was reported
};

// Feeds the audio in chunks of `chunkSamples` and collects every reported pause.
std::vector<Reported> feedAll(SileroPauseDetector& detector, const std::vector<float>& samples,
                              std::size_t chunkSamples = 1600) {
  std::vector<Reported> reported;
  for (std::size_t at = 0; at < samples.size(); at += chunkSamples) {
    const std::size_t n = std::min(chunkSamples, samples.size() - at);
    for (double time : detector.pauses({samples.data() + at, n})) {
      reported.push_back({time, static_cast<double>(at + n) / 16000});
    }
  }
  return reported;
}

std::vector<double> times(const std::vector<Reported>& reported) {
  std::vector<double> out;
  for (const auto& r : reported) out.push_back(r.time);
  return out;
}

TEST(SileroPauseDetector, ProcessesWholeWindowsAndKeepsTheRest) {
  auto detector = SileroPauseDetector::start();
  const std::vector<float> quiet(10000, 0.0f);
  EXPECT_THAT(detector->pauses({quiet.data(), 4095}), IsEmpty());
  EXPECT_EQ(detector->pendingSampleCount(), 4095u);
  EXPECT_THAT(detector->pauses({quiet.data(), 1}), IsEmpty());
  EXPECT_EQ(detector->pendingSampleCount(), 0u) << "the first window ran";

  auto other = SileroPauseDetector::start();
  other->pauses(quiet);
  EXPECT_EQ(other->pendingSampleCount(), 1808u) << "two windows ran";
}

TEST(SileroPauseDetector, ReportsTheEndOfSpeechRoundedOnceItsSilenceIsLongEnough) {
  struct Case {
    std::string name;
    std::vector<Stretch> stretches;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      // The last voiced window of the tone ends at 1.008 s.
      {"one utterance", {{1.0, true}, {1.5, false}}, {1.0}},
      {"rounded up", {{0.5, false}, {1.25, true}, {1.0, false}}, {1.8}},
      {"two utterances", {{1.0, true}, {0.6, false}, {1.0, true}, {1.0, false}}, {1.0, 2.6}},
      {"a short pause stays inside", {{1.0, true}, {0.2, false}, {1.0, true}, {1.0, false}}, {2.2}},
      {"a burst too short for speech", {{0.1, true}, {1.0, false}}, {}},
      {"speech still running", {{1.0, true}, {0.3, false}}, {}},
      {"silence only", {{3.0, false}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto detector = SileroPauseDetector::start();
    EXPECT_THAT(times(feedAll(*detector, audio(c.stretches))), ::testing::ContainerEq(c.expected));
  }
}

TEST(SileroPauseDetector, ReportsAPauseWithTheWindowThatDecidesIt) {
  for (std::size_t chunk : {160u, 1600u, 4096u, 7000u}) {
    SCOPED_TRACE(chunk);
    auto detector = SileroPauseDetector::start();
    const auto reported = feedAll(*detector, audio({{1.0, true}, {2.0, false}}), chunk);
    ASSERT_EQ(reported.size(), 1u);
    // Speech ends at 1.008 s; the pause is decided 0.4 s later, in the window
    // (256 ms) that holds that moment.
    const double decidedAt = 1.008 + 0.4;
    const double windowEnd = std::ceil(decidedAt * 16000 / 4096) * 4096 / 16000;
    EXPECT_GE(reported[0].fedSeconds, windowEnd);
    EXPECT_LT(reported[0].fedSeconds, windowEnd + static_cast<double>(chunk) / 16000);
  }
}

TEST(SileroPauseDetector, LongSpeechWithManyPausesReportsEachOnce) {
  std::vector<Stretch> stretches;
  std::vector<double> expected;
  double at = 0;
  for (int i = 0; i < 20; ++i) {
    stretches.push_back({1.5, true});
    stretches.push_back({0.5, false});
    at += 2.0;
    expected.push_back(std::round((at - 0.5) * 10) / 10);
  }
  stretches.push_back({1.0, false});
  auto detector = SileroPauseDetector::start();
  const auto got = times(feedAll(*detector, audio(stretches)));
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 0.1 + 1e-9) << i;
}

}  // namespace
}  // namespace tessary
