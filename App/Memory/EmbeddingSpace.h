// Embedding-space labels stored beside every vector, and their families:
// vectors are compared only within one family.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessary::memory {

enum class EmbeddingSpace { contextual, classicFallback, classicUnknown };

inline std::string_view label(EmbeddingSpace space) {
  switch (space) {
    case EmbeddingSpace::contextual: return "contextual";
    case EmbeddingSpace::classicFallback: return "classic-fallback";
    case EmbeddingSpace::classicUnknown: return "classic-unknown";
  }
  return "classic-unknown";
}

// "contextual" for "contextual", "classic" for any label beginning
// "classic", any other label unchanged.
inline std::optional<std::string> embeddingSpaceFamily(const std::optional<std::string>& label) {
  if (!label) return std::nullopt;
  if (*label == "contextual") return std::string("contextual");
  if (label->starts_with("classic")) return std::string("classic");
  return label;
}

}  // namespace tessary::memory
