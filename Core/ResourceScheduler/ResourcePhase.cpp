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

ResourceRoleSet roles(ResourcePhase phase) {
  using enum ResourceRole;
  switch (phase) {
    case ResourcePhase::capture:
      return {asr, diarization};
    case ResourcePhase::indexing:
    case ResourcePhase::retrieval:
      return {embedding};
    case ResourcePhase::answering:
      return {generation, reranking};
    case ResourcePhase::dictation:
      return {asr, diarization, generation, reranking};
  }
  return {asr, diarization};  // unreachable for valid phases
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
