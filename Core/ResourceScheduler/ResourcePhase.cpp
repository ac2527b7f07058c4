#include "Core/ResourceScheduler/ResourcePhase.h"

namespace tessary {

std::string_view rawValue(ResourcePhase phase) {
  switch (phase) {
    case ResourcePhase::capture:
      return "capture";
    case ResourcePhase::indexing:
      return "indexing";
    case ResourcePhase::retrieval:
      return "retrieval";
    case ResourcePhase::answering:
      return "answering";
    case ResourcePhase::dictation:
      return "dictation";
  }
  return {};
}

std::optional<ResourcePhase> resourcePhaseFromRawValue(std::string_view raw) {
  for (ResourcePhase phase : kAllResourcePhases) {
    if (rawValue(phase) == raw) return phase;
  }
  return std::nullopt;
}

const ResourceRoleSet& roles(ResourcePhase phase) {
  using enum ResourceRole;
  static const ResourceRoleSet capture{asr, diarization};
  static const ResourceRoleSet embeddingOnly{embedding};
  static const ResourceRoleSet answering{generation, reranking};
  static const ResourceRoleSet dictation{asr, diarization, generation, reranking};
  switch (phase) {
    case ResourcePhase::capture:
      return capture;
    case ResourcePhase::indexing:
      return embeddingOnly;
    case ResourcePhase::retrieval:
      return embeddingOnly;
    case ResourcePhase::answering:
      return answering;
    case ResourcePhase::dictation:
      return dictation;
  }
  return capture;  // unreachable for valid phases
}

int priority(ResourcePhase phase) {
  switch (phase) {
    case ResourcePhase::capture:
      return 3;
    case ResourcePhase::indexing:
      return 0;
    case ResourcePhase::retrieval:
      return 1;
    case ResourcePhase::answering:
      return 2;
    case ResourcePhase::dictation:
      return 3;
  }
  return 0;
}

bool isPreemptible(ResourcePhase phase) {
  return phase == ResourcePhase::indexing;
}

}  // namespace tessary
