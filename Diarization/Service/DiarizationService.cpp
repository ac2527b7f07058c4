#include "Diarization/Service/DiarizationService.h"

#include <stdexcept>
#include <utility>

namespace tessary {

DiarizationService::DiarizationService(std::shared_ptr<DiarizationBackend> backend)
    : backend_(std::move(backend)) {
  if (!backend_) throw std::invalid_argument("DiarizationService needs a backend");
}

std::vector<Segment> DiarizationService::assign(const std::vector<Segment>& segments, const PCMBuffer& pcm,
                                                std::optional<int> speakers) const {
  return assignSpeakers(segments, backend_->diarize(pcm, speakers));
}

std::vector<SpeakerTurn> DiarizationService::turns(const PCMBuffer& pcm, std::optional<int> speakers) const {
  return backend_->diarize(pcm, speakers);
}

std::optional<Voiceprint> DiarizationService::embedding(const std::vector<float>& samples) const {
  return backend_->embedding(samples);
}

}  // namespace tessary
