#include "Capture/Live/VAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace tessary {
namespace {

// A stretch of constant level: its RMS is the level's magnitude.
struct Piece {
  float level;
  double seconds;
};

// The pieces one after another, cut into chunks of `chunkFrames` frames with
// sample-counting timestamps.
std::vector<PCMChunk> chunksFrom(const std::vector<Piece>& pieces, int chunkFrames = 1600, int rate = 16000) {
  std::vector<float> all;
  for (const auto& piece : pieces) all.insert(all.end(), std::lround(piece.seconds * rate), piece.level);
  std::vector<PCMChunk> chunks;
  for (std::size_t start = 0; start < all.size(); start += chunkFrames) {
    const std::size_t end = std::min(all.size(), start + static_cast<std::size_t>(chunkFrames));
    chunks.push_back(PCMChunk{{all.begin() + start, all.begin() + end},
                              AudioFormat{rate, 1},
                              static_cast<double>(start) / rate,
                              ChunkSource::mixed});
  }
  return chunks;
}

void expectBoundaries(const std::vector<UtteranceBoundary>& actual,
                      const std::vector<UtteranceBoundary>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9) << "utterance " << i;
    EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9) << "utterance " << i;
  }
}

// Threshold 0.1, hangover 0.3 s, windows of 20 ms, utterances of 0.2 s or more.
const VAD kDetector(0.1f, 0.3, 0.02, 0.2);

struct BoundaryCase {
  std::string name;
  std::vector<Piece> pieces;
  std::vector<UtteranceBoundary> expected;
};

class VADBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(VADBoundaries, CutsUtterancesAtVoicedWindows) {
  expectBoundaries(kDetector.boundaries(chunksFrom(GetParam().pieces)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VADBoundaries,
    ::testing::Values(
        BoundaryCase{"silenceOnly", {{0, 1.0}}, {}},
        BoundaryCase{"oneUtteranceEndsAtLastVoicedWindow", {{0, 0.5}, {0.5f, 1.0}, {0, 1.0}}, {{0.5, 1.5}}},
        BoundaryCase{"negativeLevelsCountByMagnitude", {{0, 0.2}, {-0.5f, 0.4}, {0, 0.5}}, {{0.2, 0.6}}},
        BoundaryCase{"levelAtThresholdIsVoiced", {{0.1f, 0.5}, {0, 0.5}}, {{0, 0.5}}},
        BoundaryCase{"levelJustBelowThresholdIsSilence", {{0.0999f, 0.5}, {0, 0.5}}, {}},
        BoundaryCase{"pauseShorterThanHangoverStaysInside",
                     {{0, 0.2}, {0.5f, 0.5}, {0, 0.2}, {0.5f, 0.5}, {0, 1.0}},
                     {{0.2, 1.4}}},
        BoundaryCase{"pauseLongerThanHangoverSplits",
                     {{0.5f, 0.5}, {0, 0.4}, {0.5f, 0.5}, {0, 0.5}},
                     {{0, 0.5}, {0.9, 1.4}}},
        BoundaryCase{
            "tooShortUtteranceIsDropped", {{0.5f, 0.1}, {0, 0.5}, {0.5f, 0.5}, {0, 0.5}}, {{0.6, 1.1}}},
        BoundaryCase{"openUtteranceReportedAtEndWithoutPendingSilence",
                     {{0, 0.1}, {0.5f, 0.5}, {0, 0.2}},
                     {{0.1, 0.6}}},
        BoundaryCase{"tooShortOpenUtteranceAtEndIsDropped", {{0, 0.4}, {0.5f, 0.1}}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(VAD, ThresholdZeroMakesContinuousInputOneUtterance) {
  const VAD everything(0.0f, 0.3, 0.02, 0.2);
  expectBoundaries(everything.boundaries(chunksFrom({{0, 1.0}, {0.3f, 0.5}})), {{0, 1.5}});
}

TEST(VAD, WindowLengthFollowsDurationAndRate) {
  // 500 silent frames, then loud: the utterance starts at the first window
  // that reaches into the loud part.
  const std::vector<PCMChunk> chunks = chunksFrom({{0, 500.0 / 16000}, {0.5f, 0.5}}, 16000);
  struct {
    double windowDuration;
    double expectedStart;
  } cases[] = {
      {0.03, 480.0 / 16000},  // windows of 480 frames
      {0.0, 500.0 / 16000},   // windows of one frame
      {-1.0, 500.0 / 16000},  // nonsense still gives one frame
  };
  for (const auto& c : cases) {
    const VAD detector(0.1f, 0.3, c.windowDuration, 0.0);
    const auto found = detector.boundaries(chunks);
    ASSERT_EQ(found.size(), 1u) << c.windowDuration;
    EXPECT_NEAR(found[0].start, c.expectedStart, 1e-9) << c.windowDuration;
    EXPECT_NEAR(found[0].end, 500.0 / 16000 + 0.5, 1e-9) << c.windowDuration;
  }
}

TEST(VAD, WindowsNeverSpanChunksAndTheLastOneMayBeShort) {
  // Chunks of 100 frames with windows of 320: each chunk is one short window,
  // so a single loud chunk is seen at its own 100-frame resolution.
  const VAD detector(0.1f, 0.3, 0.02, 0.0);
  const auto found = detector.boundaries(chunksFrom({{0, 0.05}, {0.5f, 100.0 / 16000}, {0, 0.5}}, 100));
  expectBoundaries(found, {{0.05, 0.05 + 100.0 / 16000}});
}

TEST(VAD, ChunksWithoutRateOrWholeFrameChangeNothing) {
  auto chunks = chunksFrom({{0.5f, 0.5}, {0, 0.2}});
  // Loud chunks that cannot be analysed, then the silence that would close
  // the utterance if they had counted as silence.
  chunks.insert(chunks.begin() + 5, PCMChunk{std::vector<float>(1600, 0.5f), AudioFormat{0, 1}, 0.5});
  chunks.insert(chunks.begin() + 5, PCMChunk{std::vector<float>{0.5f}, AudioFormat{16000, 2}, 0.5});
  expectBoundaries(kDetector.boundaries(chunks), {{0, 0.5}});

  const std::vector<PCMChunk> onlyUnusable = {
      PCMChunk{std::vector<float>(16000, 0.9f), AudioFormat{0, 1}, 0}};
  EXPECT_TRUE(kDetector.boundaries(onlyUnusable).empty());
}

TEST(VAD, StereoIsAnalysedOnTheMeanOfBothChannels) {
  auto stereo = [](float left, float right) {
    std::vector<float> samples;
    for (int frame = 0; frame < 16000; ++frame) {
      samples.push_back(left);
      samples.push_back(right);
    }
    return std::vector<PCMChunk>{PCMChunk{samples, AudioFormat{16000, 2}, 2.0}};
  };
  EXPECT_TRUE(kDetector.boundaries(stereo(0.5f, -0.5f)).empty());
  // The frame count, not the sample count, sets the time line: one second.
  expectBoundaries(kDetector.boundaries(stereo(0.5f, 0.1f)), {{2.0, 3.0}});
}

TEST(VAD, SegmentReportsEachUtteranceAsSoonAsItCloses) {
  auto input = Channel<PCMChunk>::make();
  auto output = kDetector.segment(input);
  // The first utterance closes inside these chunks; the second stays open.
  for (auto& chunk : chunksFrom({{0.5f, 0.5}, {0, 0.4}, {0.5f, 0.3}})) input->send(chunk);
  auto first = output->next();
  ASSERT_TRUE(first.has_value());
  expectBoundaries({*first}, {{0, 0.5}});

  input->finish();
  auto second = output->next();
  ASSERT_TRUE(second.has_value());
  expectBoundaries({*second}, {{0.9, 1.2}});
  EXPECT_FALSE(output->next().has_value());
}

TEST(VAD, SegmentTreatsAFailedInputAsItsEnd) {
  auto input = Channel<PCMChunk>::make();
  auto output = kDetector.segment(input);
  for (auto& chunk : chunksFrom({{0.5f, 0.5}})) input->send(chunk);
  input->finish(std::make_exception_ptr(TessaryError::invalidInput("device gone")));
  auto last = output->next();
  ASSERT_TRUE(last.has_value());
  expectBoundaries({*last}, {{0, 0.5}});
  EXPECT_FALSE(output->next().has_value());
}

TEST(VAD, CancellingTheSegmentsStopsReadingTheInput) {
  auto input = Channel<PCMChunk>::make();
  auto output = kDetector.segment(input);
  output->cancel();
  // The reading task is cancelled, and cancelling its read ends the input.
  for (int attempt = 0; attempt < 500 && !input->isTerminated(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(input->isTerminated());
  EXPECT_FALSE(input->send(PCMChunk{}));
}

}  // namespace
}  // namespace tessary
