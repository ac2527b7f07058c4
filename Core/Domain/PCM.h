// Audio as blocks of 32-bit float samples, interleaved by channel.
#pragma once

#include <cstddef>
#include <vector>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Core/Json/RawValue.h"

namespace tessary {

struct AudioFormat {
  int sampleRate = 0;  // samples per second per channel
  int channels = 0;

  // What capture and file decoding produce.
  static constexpr AudioFormat pcm16kMono() { return AudioFormat{16000, 1}; }

  bool operator==(const AudioFormat&) const = default;

  json::Json toJson() const;
  static AudioFormat fromJson(const json::Decoder& decoder);
};

// Samples divided by channels, a channel count below 2 counting as 1; a
// trailing partial frame is dropped.
constexpr std::size_t frameCount(std::size_t sampleCount, AudioFormat format) {
  return format.channels < 2 ? sampleCount : sampleCount / static_cast<std::size_t>(format.channels);
}

enum class ChunkSource { mixed, you, others };

// The same words name the channels of the meeting audio spool.
constexpr RawValueTable<ChunkSource, 3> rawValueTable(ChunkSource) {
  return {"ChunkSource",
          {{{ChunkSource::mixed, "mixed"}, {ChunkSource::you, "you"}, {ChunkSource::others, "others"}}}};
}

// One block as a capture source or file decoder hands it on.
struct PCMChunk {
  std::vector<float> samples;
  AudioFormat format;
  double timestamp = 0;  // seconds of the first sample on the producer's time line
  ChunkSource source = ChunkSource::mixed;

  std::size_t frameCount() const { return tessary::frameCount(samples.size(), format); }

  bool operator==(const PCMChunk&) const = default;
};

// A whole stretch of audio for a batch transcriber or diarizer.
struct PCMBuffer {
  std::vector<float> samples;
  AudioFormat format;

  std::size_t frameCount() const { return tessary::frameCount(samples.size(), format); }
  // Seconds; 0 when the sample rate is not positive.
  double duration() const {
    if (format.sampleRate < 1) return 0;
    return static_cast<double>(frameCount()) / static_cast<double>(format.sampleRate);
  }

  bool operator==(const PCMBuffer&) const = default;
};

}  // namespace tessary
