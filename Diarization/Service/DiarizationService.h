// The application's one diarization service: it asks a backend for speaker
// turns and labels (and, with word timings, splits) transcript segments with
// them, and passes embedding requests through. It keeps no state beyond its
// backend, so concurrent calls do not disturb each other; the backend
// decides how heavy work is scheduled.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Core/Domain/PCM.h"
#include "Core/Domain/Segment.h"
#include "Diarization/Service/SpeakerAssignment.h"
#include "Transcription/Diarizer/DiarizationBackend.h"

namespace tessary {

class DiarizationService {
 public:
  explicit DiarizationService(std::shared_ptr<DiarizationBackend> backend);

  // The segments labelled with the backend's turns of `pcm` (time 0 is its
  // first sample). A backend error passes through and nothing is changed.
  std::vector<Segment> assign(const std::vector<Segment>& segments, const PCMBuffer& pcm,
                              std::optional<int> speakers = std::nullopt) const;

  // The backend's turns, unchanged.
  std::vector<SpeakerTurn> turns(const PCMBuffer& pcm, std::optional<int> speakers = std::nullopt) const;

  // The backend's voiceprint, unchanged.
  std::optional<Voiceprint> embedding(const std::vector<float>& samples) const;

  static int speakerCount(const std::vector<Segment>& segments) { return tessary::speakerCount(segments); }

  const std::shared_ptr<DiarizationBackend>& backend() const { return backend_; }

 private:
  const std::shared_ptr<DiarizationBackend> backend_;
};

}  // namespace tessary
