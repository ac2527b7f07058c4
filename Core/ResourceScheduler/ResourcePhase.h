// The phases of work that ask the resource scheduler for a lease, with the
// roles each one needs and how urgently.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Core/ResourceScheduler/ResourceRole.h"

namespace tessary {

enum class ResourcePhase {
  capture,    // a meeting capture: asr, diarization
  indexing,   // background indexing: embedding; yields to any other phase
  retrieval,  // search: embedding
  answering,  // answering a question: generation, reranking
  dictation,  // dictation: asr, diarization, generation, reranking
};

inline constexpr std::array<ResourcePhase, 5> kAllResourcePhases = {
    ResourcePhase::capture, ResourcePhase::indexing, ResourcePhase::retrieval, ResourcePhase::answering,
    ResourcePhase::dictation};

// The raw value is the case name ("capture", "indexing", ...).
std::string_view rawValue(ResourcePhase phase);
std::optional<ResourcePhase> resourcePhaseFromRawValue(std::string_view raw);

// The roles whose models the phase's work may use. A fresh set on every call:
// lease releases run on detached tasks that may outlive the statics at exit.
ResourceRoleSet roles(ResourcePhase phase);

// Higher is served first. Capture and dictation share the top priority.
int priority(ResourcePhase phase);

// Whether a holder of this phase is asked to yield when another phase queues.
bool isPreemptible(ResourcePhase phase);

}  // namespace tessary
