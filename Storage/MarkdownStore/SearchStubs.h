// Placeholders for a segment search over the vault. Search is served by the
// index database; these answer every query with no match.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Scope.h"

namespace tessary {

struct SearchIndex {
  std::vector<SegmentID> match(std::string_view /*query*/, const Scope& /*scope*/) const { return {}; }
};

struct VectorIndex {
  std::vector<SegmentID> knn(std::span<const float> /*vector*/, std::size_t /*k*/,
                             const Scope& /*scope*/) const {
    return {};
  }
};

}  // namespace tessary
