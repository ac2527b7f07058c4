#include "Capture/Live/VAD.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "Core/Runtime/Task.h"

namespace tessary {

// The detection state of one pass over a sequence of chunks.
class VAD::Run {
 public:
  explicit Run(const VAD& settings) : settings_(settings) {}

  // Feeds one chunk; `report` receives every utterance that closes in it.
  template <class Report>
  void feed(const PCMChunk& chunk, Report&& report) {
    const int rate = chunk.format.sampleRate;
    const std::size_t stride = static_cast<std::size_t>(std::max(1, chunk.format.channels));
    if (rate <= 0 || chunk.samples.size() < stride) return;
    const std::size_t frames = chunk.samples.size() / stride;
    const std::size_t window = windowFrames(rate, frames);

    for (std::size_t start = 0;; start += window) {
      const std::size_t end = std::min(frames, start + window);
      const double startTime = chunk.timestamp + static_cast<double>(start) / rate;
      const double endTime = chunk.timestamp + static_cast<double>(end) / rate;
      if (level(chunk.samples, stride, start, end) >= settings_.rmsThreshold_) {
        if (!inSpeech_) {
          inSpeech_ = true;
          utteranceStart_ = startTime;
        }
        lastVoicedEnd_ = endTime;
        silence_ = 0;
      } else if (inSpeech_) {
        silence_ += endTime - startTime;
        if (silence_ >= settings_.silenceHangover_) {
          inSpeech_ = false;
          silence_ = 0;
          if (auto utterance = longEnough()) report(*utterance);
        }
      }
      if (start + window >= frames) break;
    }
  }

  // The utterance still open at the end of the input, if long enough; the
  // silence pending after it is not part of it.
  std::optional<UtteranceBoundary> finish() const {
    if (!inSpeech_) return std::nullopt;
    return longEnough();
  }

 private:
  std::optional<UtteranceBoundary> longEnough() const {
    if (settings_.minUtteranceDuration_ <= lastVoicedEnd_ - utteranceStart_) {
      return UtteranceBoundary{utteranceStart_, lastVoicedEnd_};
    }
    return std::nullopt;
  }

  // At least one frame; a window longer than the chunk is the whole chunk.
  std::size_t windowFrames(int rate, std::size_t frames) const {
    const double length = std::round(settings_.windowDuration_ * rate);  // halves away from zero
    if (!(length >= 1)) return 1;
    if (length >= static_cast<double>(frames)) return std::max<std::size_t>(1, frames);
    return static_cast<std::size_t>(length);
  }

  // Root mean square of the per-frame channel means, summed in 64-bit.
  static float level(const std::vector<float>& samples, std::size_t stride, std::size_t start,
                     std::size_t end) {
    double sumOfSquares = 0;
    for (std::size_t frame = start; frame < end; ++frame) {
      double sum = 0;
      for (std::size_t channel = 0; channel < stride; ++channel) sum += samples[frame * stride + channel];
      const double mean = sum / static_cast<double>(stride);
      sumOfSquares += mean * mean;
    }
    return static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(end - start)));
  }

  const VAD& settings_;
  bool inSpeech_ = false;
  double utteranceStart_ = 0;
  double lastVoicedEnd_ = 0;
  double silence_ = 0;
};

VAD::VAD(float rmsThreshold, double silenceHangover, double windowDuration, double minUtteranceDuration)
    : rmsThreshold_(rmsThreshold),
      silenceHangover_(silenceHangover),
      windowDuration_(windowDuration),
      minUtteranceDuration_(minUtteranceDuration) {}

std::vector<UtteranceBoundary> VAD::boundaries(const std::vector<PCMChunk>& chunks) const {
  std::vector<UtteranceBoundary> utterances;
  Run run(*this);
  for (const auto& chunk : chunks) {
    run.feed(chunk, [&](const UtteranceBoundary& utterance) { utterances.push_back(utterance); });
  }
  if (auto last = run.finish()) utterances.push_back(*last);
  return utterances;
}

std::shared_ptr<Channel<UtteranceBoundary>> VAD::segment(std::shared_ptr<Channel<PCMChunk>> input) const {
  auto output = Channel<UtteranceBoundary>::make();
  auto task = spawn([settings = *this, input, output] {
    Run run(settings);
    try {
      for (;;) {
        std::optional<PCMChunk> chunk;
        try {
          chunk = input->next();
        } catch (const TessaryError& error) {
          if (error.isCancelled()) throw;
        } catch (...) {
          // The producer failed: what arrived so far is all there is.
        }
        if (!chunk) break;
        run.feed(*chunk, [&](const UtteranceBoundary& utterance) { output->send(utterance); });
      }
      if (auto last = run.finish()) output->send(*last);
    } catch (...) {
    }
    output->finish();
  });
  output->onTermination([task](ChannelTermination) { task.cancel(); });
  return output;
}

}  // namespace tessary
