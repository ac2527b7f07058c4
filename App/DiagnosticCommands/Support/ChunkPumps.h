// Recorded samples handed to a stream consumer as 16 kHz mono chunks, either
// all at once or at the pace of real time, and a relay that counts what a
// live stream delivers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "Core/Domain/PCM.h"
#include "Core/Runtime/Channel.h"

namespace tessary::headless {

using ChunkChannel = std::shared_ptr<Channel<PCMChunk>>;

// Slices of `chunkLength` samples (the last may be shorter), timestamped by
// their first sample at 16 kHz, source others; then the stream is finished.
void feedChunks(std::span<const float> samples, std::size_t chunkLength, const ChunkChannel& stream);
// The same with source mixed, sleeping each slice's length (whole
// milliseconds, continuous clock) after it; a cancelled sleep is ignored.
void feedChunksInRealTime(std::span<const float> samples, std::size_t chunkLength, const ChunkChannel& stream);

// What a live stream delivered; read and written only under `lock`.
struct MicStreamCounter {
  std::mutex lock;
  std::int64_t chunks = 0;
  std::int64_t samples = 0;
  float peak = 0;
};

// Relays every chunk of `input` to `output` unchanged, counting it first;
// finishes `output` when `input` ends.
void countChunks(const ChunkChannel& input, MicStreamCounter& counter, const ChunkChannel& output);

}  // namespace tessary::headless
