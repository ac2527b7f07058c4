// Samples to pending audio input: the features the audio tower reads, and
// how much of the recording the 30-second limit left out, so a caller can
// say so instead of claiming the whole recording was heard.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Gemma4/Audio/AudioProcessor.h"

namespace tessary::gemma4 {

struct AudioInputReport {
  std::int64_t numTokens = 0;       // audio placeholders the prompt must hold
  std::int64_t keptSamples = 0;     // samples the model hears
  std::int64_t droppedSamples = 0;  // samples past the limit, never heard
  bool truncated() const { return droppedSamples > 0; }
};

struct AudioInput {
  AudioFeatures features;
  AudioInputReport report;
};

// 16 kHz mono samples -> log-mel features of at most the first 30 seconds.
AudioInput makeAudioInput(std::span<const float> samples16kMono);

// Each `audioTokenId` of `ids` becomes boa, `numTokens` audio ids, eoa.
std::vector<std::int64_t> expandAudioPlaceholders(const std::vector<std::int64_t>& ids,
                                                  std::int64_t numTokens, std::int64_t audioTokenId,
                                                  std::int64_t boaTokenId, std::int64_t eoaTokenId);

}  // namespace tessary::gemma4
