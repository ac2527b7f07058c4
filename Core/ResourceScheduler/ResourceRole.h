// The kinds of memory-heavy on-device model that the resource scheduler hands
// out and evicts.
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string_view>

namespace tessary {

enum class ResourceRole {
  asr,          // speech recognition
  diarization,  // speaker separation
  embedding,    // text embedding for search
  reranking,    // reranking of retrieved passages
  generation,   // text generation
};

inline constexpr std::array<ResourceRole, 5> kAllResourceRoles = {
    ResourceRole::asr, ResourceRole::diarization, ResourceRole::embedding, ResourceRole::reranking,
    ResourceRole::generation};

using ResourceRoleSet = std::set<ResourceRole>;

// The raw value is the case name ("asr", "diarization", ...).
std::string_view rawValue(ResourceRole role);
std::optional<ResourceRole> resourceRoleFromRawValue(std::string_view raw);

// The roles of `roles` that are not in `removed`.
ResourceRoleSet subtracting(const ResourceRoleSet& roles, const ResourceRoleSet& removed);

// True when every role of `needed` is in `available` (equal sets included).
bool covers(const ResourceRoleSet& available, const ResourceRoleSet& needed);

}  // namespace tessary
