// A stateful PCM converter for one stream: interleaved float samples of one
// rate and channel count in, float samples of another rate (and either one
// channel, the per-frame mean, or the same channels) out. The resampler keeps
// its history between calls, so one converter serves all consecutive buffers
// of a stream; `flush` takes out what it still holds at the end of the stream.
// Not for concurrent use.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "Core/Domain/PCM.h"

struct SwrContext;

namespace tessary {

class AudioConverter {
 public:
  // A converter from `input` to `output`, or nullptr when the pair is not
  // supported: a rate or channel count below 1, or an output channel count
  // other than 1 and the input's.
  static std::unique_ptr<AudioConverter> make(AudioFormat input, AudioFormat output);

  ~AudioConverter();
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  AudioFormat inputFormat() const { return input_; }
  AudioFormat outputFormat() const { return output_; }

  // Converts the whole frames of `samples` and appends at most
  // `capacityFrames` output frames to `out`; anything beyond stays inside for
  // the next call. Returns false when the resampler fails.
  bool convert(std::span<const float> samples, std::size_t capacityFrames, std::vector<float>& out);

  // Ends the stream: appends at most `capacityFrames` of the samples the
  // resampler still holds to `out`. Returns false when the resampler fails.
  bool flush(std::size_t capacityFrames, std::vector<float>& out);

 private:
  AudioConverter(AudioFormat input, AudioFormat output, SwrContext* resampler);
  bool resample(const float* frames, std::size_t frameCount, std::size_t capacityFrames,
                std::vector<float>& out);

  AudioFormat input_;
  AudioFormat output_;
  SwrContext* resampler_;     // nullptr when the rates are equal
  std::vector<float> mixed_;  // the mono mean of one buffer, reused
};

}  // namespace tessary
