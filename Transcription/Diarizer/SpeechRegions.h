// Where a recording holds speech: the energy detector of the capture module
// run with a threshold fitted to the recording's own noise and speech levels.
#pragma once

#include <span>
#include <vector>

#include "Capture/Live/VAD.h"
#include "Transcription/Diarizer/DiarizerParameters.h"

namespace tessary::diarizer {

// The RMS level above which a window counts as speech.
float speechThreshold(std::span<const float> samples, const SegmentationSettings& settings, int sampleRate);

// Speech regions in time order, in seconds from the first sample.
std::vector<UtteranceBoundary> speechRegions(std::span<const float> samples,
                                             const SegmentationSettings& settings, int sampleRate);

}  // namespace tessary::diarizer
