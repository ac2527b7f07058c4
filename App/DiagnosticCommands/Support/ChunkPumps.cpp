#include "App/DiagnosticCommands/Support/ChunkPumps.h"

#include <chrono>
#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Clock.h"

namespace tessary::headless {
namespace {

constexpr double kSampleRate = 16000.0;

template <class AfterSlice>
void pump(std::span<const float> samples, std::size_t chunkLength, const ChunkChannel& stream, ChunkSource source,
          AfterSlice afterSlice) {
  for (std::size_t start = 0; chunkLength > 0 && start < samples.size(); start += chunkLength) {
    const auto slice = samples.subspan(start, std::min(chunkLength, samples.size() - start));
    stream->send(PCMChunk{std::vector<float>(slice.begin(), slice.end()), AudioFormat::pcm16kMono(),
                          static_cast<double>(start) / kSampleRate, source});
    afterSlice(slice.size());
  }
  stream->finish();
}

}  // namespace

void feedChunks(std::span<const float> samples, std::size_t chunkLength, const ChunkChannel& stream) {
  pump(samples, chunkLength, stream, ChunkSource::others, [](std::size_t) {});
}

void feedChunksInRealTime(std::span<const float> samples, std::size_t chunkLength, const ChunkChannel& stream) {
  pump(samples, chunkLength, stream, ChunkSource::mixed, [](std::size_t length) {
    const auto clock = Clock::current();
    const auto pause = std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(length) / kSampleRate * 1000));
    try {
      clock->sleepUntil(ClockKind::continuous, clock->now(ClockKind::continuous) + pause);
    } catch (const TessaryError& error) {
      if (!error.isCancelled()) throw;
    }
  });
}

void countChunks(const ChunkChannel& input, MicStreamCounter& counter, const ChunkChannel& output) {
  while (auto chunk = input->next()) {
    float loudest = 0;
    for (float sample : chunk->samples) loudest = std::max(loudest, std::fabs(sample));
    {
      std::lock_guard guard(counter.lock);
      counter.chunks += 1;
      counter.samples += static_cast<std::int64_t>(chunk->samples.size());
      counter.peak = std::max(counter.peak, loudest);
    }
    output->send(std::move(*chunk));
  }
  output->finish();
}

}  // namespace tessary::headless
