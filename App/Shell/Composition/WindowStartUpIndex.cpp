#include "App/Shell/Composition/WindowStartUpIndex.h"

#include <memory>

#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/ManualTitles.h"
#include "App/MeetingLifecycle/Qt/AppDelegate.h"
#include "App/Memory/ChunkIndexer.h"
#include "App/Memory/Composition/MemoryComposition.h"
#include "App/Memory/DocRepIndexer.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/MemoryIndexer.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::window {

void composeStartUpIndex(StartUpServices& s) {
  s.reconcileInterruptedRenames = [] { docops::ManualTitles::reconcileInterruptedRenames(); };
  s.retryPendingIndex = [] {
    const auto [tried, failing] = memory::retrySharedPending();
    return std::pair<int, int>(static_cast<int>(tried), static_cast<int>(failing));
  };
  s.backfillMemory = [] {
    // Each step opens the library's index afresh: an erase between steps is seen.
    memory::withSharedIndexCoordinator([](memory::IndexCoordinator& c) {
      memory::turns::backfill(c);
      memory::turns::migrateEmbeddings(c.context());
    });
  };
  // The chunk migration answers its documents; the chunks it wrote are read next.
  auto chunksWritten = std::make_shared<int>(0);
  s.migrateChunks = [chunksWritten] {
    memory::chunks::MigrationResult result;
    memory::withSharedIndexCoordinator([&](memory::IndexCoordinator& c) { result = memory::chunks::migrate(c); });
    *chunksWritten = static_cast<int>(result.chunksWritten);
    return std::pair<int, int>(static_cast<int>(result.migrated), static_cast<int>(result.failed));
  };
  s.chunksWritten = [chunksWritten] { return *chunksWritten; };
  s.migrateDocReps = [] {
    const auto result = memory::docreps::migrate(*docops::AppStores::index());
    return std::pair<int, int>(static_cast<int>(result.built), static_cast<int>(result.failed));
  };
}

}  // namespace tessary::window
