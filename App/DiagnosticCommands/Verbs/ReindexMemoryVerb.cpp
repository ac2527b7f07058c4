#include "App/DiagnosticCommands/Verbs/ReindexMemoryVerb.h"

#include <algorithm>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/MemoryIndexer.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {

void runReindexMemoryVerb(const Arguments& arguments, const HeadlessServices& services) {
  const bool force = std::find(arguments.begin(), arguments.end(), "--force") != arguments.end();
  writeErr(std::string("▸ Building the contextual turn-level memory index") + (force ? " (force-rebuild all)" : "") +
           "…\n");
  const auto index = services.index();
  if (force) {
    // One document at a time; each indexing takes and gives back its own lease.
    for (const auto& id : index->allDocumentIDs()) services.indexDocument(id);
  } else {
    services.withIndexCoordinator([](memory::IndexCoordinator& coordinator) { memory::turns::backfill(coordinator); });
  }

  const auto ids = index->allDocumentIDs();
  const auto withTurns = std::count_if(ids.begin(), ids.end(), [&](const auto& id) { return index->turnCount(id) >= 1; });
  const auto turns = index->allTurns();
  const auto embedded = std::count_if(turns.begin(), turns.end(), [](const auto& turn) { return turn.embedding.has_value(); });
  writeOut("\n--- turn index ---\n");
  writeOut("documents with turns : " + std::to_string(withTurns) + " / " + std::to_string(ids.size()) + "\n");
  writeOut("total turns          : " + std::to_string(turns.size()) + "\n");
  writeOut("turns with embedding : " + std::to_string(embedded) + "\n--- end ---\n");
  writeOut(turns.empty() ? "… no turns (no documents with segments to index).\n" : "✓ PASS — turn index populated.\n");
}

}  // namespace tessary::headless
