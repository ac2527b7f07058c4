// The representation of a whole document for retrieval: one document-level
// text with its embedding, derived from the document's chunk rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Date.h"

namespace tessary {

struct DocRepRow {
  std::string documentID;
  std::int64_t schemaVersion = 0;  // the indexer writes 1
  std::string docKind;             // DocumentKind raw value
  std::string text;
  std::optional<std::vector<float>> embedding{};
  std::optional<std::string> embVersion{};
  std::int64_t embDim = 0;  // stored as given
  std::string sourceHash;   // copied from the chunk rows it was built from
  Date docCreatedAt{};

  bool operator==(const DocRepRow&) const = default;
};

// Counts of the stored representations.
struct DocRepStats {
  std::int64_t total = 0;
  std::int64_t current = 0;  // valid and built for the document's current generation
  std::int64_t withVectors = 0;

  bool operator==(const DocRepStats&) const = default;
};

}  // namespace tessary
