#include "Gemma4/Multimodal/AudioInput.h"

#include <cmath>

namespace tessary::gemma4 {

AudioInput makeAudioInput(std::span<const float> samples16kMono) {
  constexpr float kLongestSeconds = 30.0f;
  AudioInput input;
  input.features = Gemma4AudioProcessor::processSamples(samples16kMono, kLongestSeconds);
  input.report.numTokens = input.features.numTokens;
  // The kept count divided by the rate is exact to well under half a sample.
  input.report.keptSamples =
      std::llround(static_cast<double>(input.features.durationSeconds) * Gemma4AudioProcessor::kSampleRate);
  input.report.droppedSamples = static_cast<std::int64_t>(samples16kMono.size()) - input.report.keptSamples;
  return input;
}

std::vector<std::int64_t> expandAudioPlaceholders(const std::vector<std::int64_t>& ids,
                                                  std::int64_t numTokens, std::int64_t audioTokenId,
                                                  std::int64_t boaTokenId, std::int64_t eoaTokenId) {
  std::vector<std::int64_t> out;
  out.reserve(ids.size() + static_cast<std::size_t>(std::max<std::int64_t>(numTokens, 0)) + 2);
  for (std::int64_t id : ids) {
    if (id != audioTokenId) {
      out.push_back(id);
      continue;
    }
    out.push_back(boaTokenId);
    out.insert(out.end(), static_cast<std::size_t>(std::max<std::int64_t>(numTokens, 0)), audioTokenId);
    out.push_back(eoaTokenId);
  }
  return out;
}

}  // namespace tessary::gemma4
