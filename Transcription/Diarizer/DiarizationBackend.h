// What a speaker-separation engine offers: the speaker turns of a buffer and
// a voice embedding of a span of samples. Calls are synchronous and
// thread-safe; failures are thrown.
#pragma once

#include <optional>
#include <vector>

#include "Core/Domain/PCM.h"
#include "Transcription/Diarizer/DiarizationValues.h"

namespace tessary {

class DiarizationBackend {
 public:
  virtual ~DiarizationBackend() = default;

  // `speakers`: the number of speakers when the caller knows it.
  virtual std::vector<SpeakerTurn> diarize(const PCMBuffer& buffer, std::optional<int> speakers) = 0;

  // A voiceprint of 16 kHz mono samples, or none when the engine cannot make one.
  virtual std::optional<Voiceprint> embedding(const std::vector<float>& samples) {
    (void)samples;
    return std::nullopt;
  }

  std::vector<SpeakerTurn> diarize(const PCMBuffer& buffer) { return diarize(buffer, std::nullopt); }
};

}  // namespace tessary
