// Where speech pauses, found with the capture module's energy voice-activity
// detector. The PocketSphinx adapter cuts its utterances there and ends the
// sentence before each pause with a full stop, since PocketSphinx itself
// writes no punctuation.
#pragma once

#include <span>
#include <vector>

#include "Capture/Live/VAD.h"

namespace tessary::speechkit {

struct PauseSettings {
  float rmsThreshold = 0.01f;       // about -40 dBFS: quieter windows are silence
  double minSilenceDuration = 0.4;  // silence that ends an utterance
  double windowDuration = 0.03;     // analysis window
  double minSpeechDuration = 0.25;  // shorter bursts are not speech

  VAD makeVAD() const { return VAD(rmsThreshold, minSilenceDuration, windowDuration, minSpeechDuration); }
};

// An utterance followed by a pause, in seconds from the first sample.
struct SpokenStretch {
  double start = 0;
  double end = 0;       // end of the last voiced window
  bool closed = false;  // a full pause follows (not merely the end of the audio)

  bool operator==(const SpokenStretch&) const = default;
};

// The utterances of 16 kHz mono samples, in time order. An utterance still
// running at the end of the samples comes last with `closed` false.
std::vector<SpokenStretch> spokenStretches(std::span<const float> samples,
                                           const PauseSettings& settings = {});

}  // namespace tessary::speechkit
