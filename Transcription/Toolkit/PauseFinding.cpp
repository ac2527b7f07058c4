#include "Transcription/Toolkit/PauseFinding.h"

#include "Core/Domain/PCM.h"

namespace tessary::speechkit {

std::vector<SpokenStretch> spokenStretches(std::span<const float> samples, const PauseSettings& settings) {
  constexpr double kSampleRate = 16000;
  const double duration = static_cast<double>(samples.size()) / kSampleRate;
  std::vector<PCMChunk> chunks;
  chunks.push_back(
      PCMChunk{{samples.begin(), samples.end()}, AudioFormat::pcm16kMono(), 0, ChunkSource::mixed});
  std::vector<SpokenStretch> stretches;
  for (const UtteranceBoundary& boundary : settings.makeVAD().boundaries(chunks)) {
    // The detector closes an utterance once the silence after it reaches the
    // minimum; one reported only because the audio ended has less behind it.
    const bool closed = boundary.end + settings.minSilenceDuration <= duration + 1e-9;
    stretches.push_back({boundary.start, boundary.end, closed});
  }
  return stretches;
}

}  // namespace tessary::speechkit
