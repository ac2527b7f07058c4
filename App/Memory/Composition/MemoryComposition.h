// The memory engine bound to the process's stores: indexing for the document
// operations and speaker operations, and the memory service of the pipelines.
#pragma once

#include <functional>
#include <memory>

#include "App/DiarizationComposition/SpeakerPorts.h"
#include "App/DocumentOperations/AppHandles.h"
#include "App/Memory/Extraction.h"
#include "App/Memory/IndexOutcome.h"
#include "Pipelines/Ports/MemoryService.h"

namespace tessary::inference {
class LanguageEngine;
}

namespace tessary::memory {

class IndexCoordinator;

// Runs `body` with a coordinator over the index the process uses now (a
// scratch vault may replace it). Each call opens the index afresh, so an erase
// between calls is seen.
void withSharedIndexCoordinator(const std::function<void(IndexCoordinator&)>& body);

// Indexes one document into the shared index now (turn, chunk and
// representation rows), keeping failures on the retry list. Never throws.
IndexOutcome indexSharedDocument(const DocumentID& document);

// Retries the listed documents once: (tried, still failing).
std::pair<std::size_t, std::size_t> retrySharedPending();

// The launch's index passes, in order: the retry list, the turn backfill, the
// turn embedding migration, the chunk migration and the representation
// migration. Logs what it did; never throws.
void runDeferredIndexPasses();

// Sets the handles the document operations index through, the drop of a
// deleted recording from the retry list, and the contextual encoder (the
// EmbeddingGemma snapshot of the hub cache, when present) with the embedding
// role's resource that the scheduler evicts.
void installMemoryHandles(docops::AppHandles& handles);

// The speaker operations' indexer.
std::shared_ptr<speakers::DocumentIndexer> makeDocumentIndexer();

using EngineSource = std::function<std::shared_ptr<inference::LanguageEngine>()>;

// Mines the recording into the shared index's graph with the shared Gemma
// engine (or `engine`); `attendees` are the meeting preparation's, or none.
// Throws what the extraction throws, or when there is no engine.
ExtractionResult extractSharedDocument(const DocumentID& document, const std::vector<std::string>& attendees,
                                       const EngineSource& engine = {});

// The pipelines' memory service over the shared index and engine.
class LibraryMemoryService final : public MemoryService {
 public:
  // `engine` defaults to the shared Gemma engine of the document operations' handles.
  explicit LibraryMemoryService(EngineSource engine = {});

  // Extraction without attendees.
  void extract(const DocumentID& documentID) override;
  // Answers over the library, or one document / one kind when the scope says so.
  TextPieces chat(const std::string& question, const Scope& scope) override;

 private:
  EngineSource engine_;
};

}  // namespace tessary::memory
