#include "App/DiagnosticCommands/Support/ChunkPumps.h"

#include <gtest/gtest.h>

#include <vector>

#include "Core/Runtime/Clock.h"

namespace tessary::headless {
namespace {

// Keeps every requested pause and never sleeps.
class PauseRecorder final : public Clock {
 public:
  std::vector<std::int64_t> pausesMs;
  std::chrono::nanoseconds monotonicNow() const override { return now_; }
  std::chrono::nanoseconds continuousNow() const override { return now_; }
  Date wallNow() const override { return Date{}; }
  void sleepUntil(ClockKind, std::chrono::nanoseconds deadline) override {
    pausesMs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now_).count());
    now_ = deadline;
  }

 private:
  std::chrono::nanoseconds now_{0};
};

std::vector<PCMChunk> drain(const ChunkChannel& stream) {
  std::vector<PCMChunk> chunks;
  while (auto chunk = stream->next()) chunks.push_back(std::move(*chunk));
  return chunks;
}

TEST(ChunkPumps, SlicesTimestampsAndPace) {
  const std::vector<float> samples(40000, 0.25f);
  const auto atOnce = Channel<PCMChunk>::make();
  feedChunks(samples, 16000, atOnce);
  const auto chunks = drain(atOnce);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].timestamp, 0.0);
  EXPECT_EQ(chunks[1].timestamp, 1.0);
  EXPECT_EQ(chunks[2].timestamp, 2.0);
  EXPECT_EQ(chunks[2].samples.size(), 8000u);
  EXPECT_EQ(chunks[0].source, ChunkSource::others);
  EXPECT_EQ(chunks[0].format, AudioFormat::pcm16kMono());

  const auto clock = std::make_shared<PauseRecorder>();
  const auto paced = Channel<PCMChunk>::make();
  Clock::withClock(clock, [&] { feedChunksInRealTime(samples, 16000, paced); });
  EXPECT_EQ(clock->pausesMs, (std::vector<std::int64_t>{1000, 1000, 500}));
  EXPECT_EQ(drain(paced).at(1).source, ChunkSource::mixed);

  const auto empty = Channel<PCMChunk>::make();
  feedChunks({}, 16000, empty);
  EXPECT_TRUE(drain(empty).empty());
}

TEST(ChunkPumps, TheRelayCountsWhatPassesThrough) {
  const auto input = Channel<PCMChunk>::make();
  const auto output = Channel<PCMChunk>::make();
  input->send(PCMChunk{{0.1f, -0.8f}, AudioFormat::pcm16kMono(), 0, ChunkSource::mixed});
  input->send(PCMChunk{{0.5f}, AudioFormat::pcm16kMono(), 1, ChunkSource::mixed});
  input->finish();
  MicStreamCounter counter;
  countChunks(input, counter, output);
  EXPECT_EQ(drain(output).size(), 2u);
  EXPECT_EQ(counter.chunks, 2);
  EXPECT_EQ(counter.samples, 3);
  EXPECT_FLOAT_EQ(counter.peak, 0.8f);
}

}  // namespace
}  // namespace tessary::headless
