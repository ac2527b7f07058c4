// Hands the two meeting channels to one sink as separately tagged chunks, each
// channel with its own sample-counting time line. Safe to call from the two
// capture threads at once; chunks of one channel stay in order.
#pragma once

#include <utility>
#include <vector>

#include "Capture/Live/AudioCaptureBackend.h"
#include "Capture/Live/FrameClock.h"

namespace tessary {

class TaggedSourceEmitter {
 public:
  explicit TaggedSourceEmitter(PCMSink sink) : sink_(std::move(sink)) {}

  void emitYou(std::vector<float> samples) { emit(std::move(samples), ChunkSource::you, you_); }
  void emitOthers(std::vector<float> samples) { emit(std::move(samples), ChunkSource::others, others_); }

 private:
  void emit(std::vector<float> samples, ChunkSource source, FrameClock& clock) {
    if (samples.empty()) return;
    const double timestamp = clock.advance(samples.size());
    sink_(PCMChunk{std::move(samples), AudioFormat::pcm16kMono(), timestamp, source});
  }

  PCMSink sink_;
  FrameClock you_;
  FrameClock others_;
};

}  // namespace tessary
