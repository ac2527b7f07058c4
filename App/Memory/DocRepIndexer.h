// One representation row per document: a short text naming it (title, date,
// kind, participants, newest summary) and the normalised mean of its stored
// chunk vectors. No model runs here.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/Identifiers.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::memory {

namespace docreps {

inline constexpr std::int64_t kSchemaVersion = 1;

struct MigrationResult {
  std::size_t built = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
  bool cancelled = false;

  bool operator==(const MigrationResult&) const = default;
};

// The unit-length mean of the vectors of the first one's length; nothing
// when that mean is zero or there is no vector.
std::optional<std::vector<float>> pooledVector(const std::vector<std::vector<float>>& vectors);

// True when a row was written, false when there was nothing to build. Throws
// `StaleGenerationError` when the document changed, or any storage error.
bool build(IndexDatabase& index, const DocumentID& document);

using Progress = std::function<void(std::size_t done, std::size_t total, const std::string& documentID)>;

// Rebuilds every missing or stale representation under one indexing lease.
MigrationResult migrate(IndexDatabase& index, const Progress& progress = {});

}  // namespace docreps
}  // namespace tessary::memory
