// A simple energy voice-activity detector: cuts chunks into utterances by
// comparing the root-mean-square level of short windows with a threshold,
// keeps an utterance open across pauses shorter than the hangover, and drops
// utterances shorter than the minimum.
#pragma once

#include <memory>
#include <vector>

#include "Core/Domain/PCM.h"
#include "Core/Runtime/Channel.h"

namespace tessary {

// Seconds on the chunks' time line.
struct UtteranceBoundary {
  double start = 0;
  double end = 0;

  double duration() const { return end - start; }
  bool operator==(const UtteranceBoundary&) const = default;
};

class VAD {
 public:
  // `rmsThreshold`: a window at or above this level is voiced. The durations
  // are seconds: silence that closes an utterance, the analysis window, and
  // the shortest utterance reported.
  VAD(float rmsThreshold, double silenceHangover, double windowDuration, double minUtteranceDuration);

  // The utterances of `chunks`, in time order.
  std::vector<UtteranceBoundary> boundaries(const std::vector<PCMChunk>& chunks) const;

  // The utterances of a live stream, each as soon as it closes, the last one
  // when the input ends (an input that ends with an error counts as ended).
  // The output ends without an error; cancelling it stops reading the input.
  std::shared_ptr<Channel<UtteranceBoundary>> segment(std::shared_ptr<Channel<PCMChunk>> input) const;

  float rmsThreshold() const { return rmsThreshold_; }
  double silenceHangover() const { return silenceHangover_; }
  double windowDuration() const { return windowDuration_; }
  double minUtteranceDuration() const { return minUtteranceDuration_; }

 private:
  class Run;

  float rmsThreshold_;
  double silenceHangover_;
  double windowDuration_;
  double minUtteranceDuration_;
};

}  // namespace tessary
