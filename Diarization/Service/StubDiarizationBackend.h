// A backend that finds no speakers and makes no embeddings.
#pragma once

#include "Transcription/Diarizer/DiarizationBackend.h"

namespace tessary {

class StubDiarizationBackend final : public DiarizationBackend {
 public:
  std::vector<SpeakerTurn> diarize(const PCMBuffer&, std::optional<int>) override { return {}; }
  using DiarizationBackend::diarize;
};

}  // namespace tessary
