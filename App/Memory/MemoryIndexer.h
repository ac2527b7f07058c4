// The turn index: one row per speaker turn and per passage of the newest
// summary, each with a context text naming the document, its date and the
// speaker, embedded by the shared embedder. Indexing a document writes its
// turn rows and then has the chunk indexer rebuild its chunk rows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "App/Memory/IndexOutcome.h"
#include "App/Memory/IndexingContext.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Segment.h"

namespace tessary::memory {

class IndexCoordinator;

namespace turns {

struct Turn {
  std::optional<std::string> speaker;
  std::optional<double> tsStart;
  std::optional<double> tsEnd;
  std::string text;
};

// Consecutive non-blank lines of one speaker joined (segments in chunk order).
std::vector<Turn> cutTurns(const std::vector<Segment>& ordered);

// Lines trimmed of markdown marks, joined into passages of at most
// `maxCharacters` (a longer line stands alone), at most `maxPassages`.
std::vector<std::string> summaryPassages(std::string_view text, std::size_t maxPassages, std::size_t maxCharacters);

// Never throws; every problem becomes the outcome.
IndexOutcome index(const IndexingContext& context, const DocumentID& document);

// Indexes, through the coordinator, every document with segments but no turn rows.
void backfill(IndexCoordinator& coordinator);

// Re-embeds unversioned and "classic-unknown" turn rows once the contextual
// encoder is in use; never downgrades.
void migrateEmbeddings(const IndexingContext& context);

}  // namespace turns
}  // namespace tessary::memory
