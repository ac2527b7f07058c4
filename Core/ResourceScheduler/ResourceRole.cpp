#include "Core/ResourceScheduler/ResourceRole.h"

#include <algorithm>
#include <iterator>

namespace tessary {

std::string_view rawValue(ResourceRole role) {
  switch (role) {
    case ResourceRole::asr:
      return "asr";
    case ResourceRole::diarization:
      return "diarization";
    case ResourceRole::embedding:
      return "embedding";
    case ResourceRole::reranking:
      return "reranking";
    case ResourceRole::generation:
      return "generation";
  }
  return {};
}

std::optional<ResourceRole> resourceRoleFromRawValue(std::string_view raw) {
  for (ResourceRole role : kAllResourceRoles) {
    if (rawValue(role) == raw) return role;
  }
  return std::nullopt;
}

ResourceRoleSet subtracting(const ResourceRoleSet& roles, const ResourceRoleSet& removed) {
  ResourceRoleSet result;
  std::ranges::set_difference(roles, removed, std::inserter(result, result.end()));
  return result;
}

bool covers(const ResourceRoleSet& available, const ResourceRoleSet& needed) {
  return std::ranges::includes(available, needed);
}

}  // namespace tessary
