// Builds and stores a document's chunk rows (the passages retrieval reads),
// and brings the whole chunk index up to date.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "App/Memory/IndexingContext.h"
#include "Core/Domain/Identifiers.h"

namespace tessary::memory {

class IndexCoordinator;

namespace chunks {

struct MigrationResult {
  std::size_t migrated = 0;
  std::size_t chunksWritten = 0;
  std::size_t failed = 0;
  bool cancelled = false;

  bool operator==(const MigrationResult&) const = default;
};

using Progress = std::function<void(std::size_t done, std::size_t total, const std::string& documentID)>;

// Rebuilds the document's rows; the number written (0 when it has no text, its
// old rows then stay). Throws the read's error and the write's
// `StaleGenerationError` when the document changed meanwhile.
std::size_t index(const IndexingContext& context, const DocumentID& document);

// Whether the contextual encoder is in use while some of the document's chunks
// still carry vectors made without it ("classic-unknown"): those rows would
// never meet a contextual query, so they count as stale.
bool embeddedBeforeContextual(const IndexingContext& context, const DocumentID& document);

// The source hash of every document that has segments.
std::map<std::string, std::string> sourceHashes(IndexDatabase& index);

// Rebuilds every document whose chunks are missing or stale through the
// coordinator, under one indexing lease, yielding between documents.
MigrationResult migrate(IndexCoordinator& coordinator, const Progress& progress = {});

}  // namespace chunks
}  // namespace tessary::memory
