#include "App/Memory/Composition/MemoryComposition.h"

#include <mutex>
#include <thread>

#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "App/Memory/Asking.h"
#include "App/Memory/Composition/EmbeddingGemmaLoader.h"
#include "App/Memory/ChunkIndexer.h"
#include "App/Memory/DocRepIndexer.h"
#include "App/Memory/MemoryIndexer.h"
#include "Core/Log/Log.h"
#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/IndexCoordinator.h"
#include "App/Memory/PendingIndex.h"
#include "App/Memory/ProviderSelection.h"
#include "Core/ResourceScheduler/ManagedResource.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Base/TessaryError.h"
#include "Core/Json/RawValue.h"
#include "Inference/GemmaEngine/GemmaEngineSettings.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

// The embedding role's models, given back when the scheduler evicts the role.
class EmbeddingResource final : public ManagedResource {
 public:
  ResourceRole role() const override { return ResourceRole::embedding; }
  void unload() override {
    ContextualEmbedder::shared().unload();
    GemmaEmbeddingProvider().release();
  }
};

class CoordinatorIndexer final : public speakers::DocumentIndexer {
 public:
  void index(const DocumentID& documentID) override { indexSharedDocument(documentID); }
};

}  // namespace

void withSharedIndexCoordinator(const std::function<void(IndexCoordinator&)>& body) {
  const auto index = docops::AppStores::index();
  const auto provider = currentEmbeddingProvider();
  IndexCoordinator coordinator({*index, *provider, ContextualEmbedder::shared()},
                               [] { return docops::VaultWriters::shared().erasure(); });
  body(coordinator);
}

IndexOutcome indexSharedDocument(const DocumentID& document) {
  try {
    IndexOutcome outcome;
    withSharedIndexCoordinator([&](IndexCoordinator& c) { outcome = c.index(document); });
    return outcome;
  } catch (const std::exception& e) {
    // The index could not even be opened.
    return IndexOutcome::failed(e.what());
  }
}

std::pair<std::size_t, std::size_t> retrySharedPending() {
  std::pair<std::size_t, std::size_t> counts;
  withSharedIndexCoordinator([&](IndexCoordinator& c) { counts = c.retryPending(); });
  return counts;
}

void runDeferredIndexPasses() {
  try {
    withSharedIndexCoordinator([](IndexCoordinator& c) {
      const auto [tried, failing] = c.retryPending();
      log::line("[startup] retried " + std::to_string(tried) + " pending index failure(s); " + std::to_string(failing) +
                " still failing");
      turns::backfill(c);
      turns::migrateEmbeddings(c.context());
      chunks::migrate(c);
      const auto reps = docreps::migrate(c.context().index);
      if (reps.built > 0 || reps.failed > 0)
        log::line("[DocRepIndexer] built " + std::to_string(reps.built) + ", failed " + std::to_string(reps.failed));
    });
  } catch (const std::exception& e) {
    log::line(std::string("[startup] index passes stopped: ") + e.what());
  }
}

void installMemoryHandles(docops::AppHandles& handles) {
  installEmbeddingEncoder();
  static std::once_flag registered;
  std::call_once(registered, [] { ResourceScheduler::shared().registerResource(std::make_shared<EmbeddingResource>()); });
  handles.indexDocument = [](const DocumentID& id) { indexSharedDocument(id); };
  handles.dropFromIndexQueue = [](const DocumentID& id) { dropPending(id.rawValue()); };
}

ExtractionResult extractSharedDocument(const DocumentID& document, const std::vector<std::string>& attendees,
                                       const EngineSource& engine) {
  const auto model = engine ? engine() : docops::sharedGemmaEngine();
  if (!model) throw TessaryError::notFound("The on-device language model is not available.");
  const auto index = docops::AppStores::index();
  return extract({.index = *index, .engine = *model, .contextTokens = inference::ContextSizes::process().full}, document,
                 attendees);
}

std::shared_ptr<speakers::DocumentIndexer> makeDocumentIndexer() { return std::make_shared<CoordinatorIndexer>(); }

LibraryMemoryService::LibraryMemoryService(EngineSource engine) : engine_(std::move(engine)) {
  if (!engine_) engine_ = [] { return docops::sharedGemmaEngine(); };
}

void LibraryMemoryService::extract(const DocumentID& documentID) { extractSharedDocument(documentID, {}, engine_); }

TextPieces LibraryMemoryService::chat(const std::string& question, const Scope& scope) {
  AskScope askScope;
  if (scope.documentID) askScope.document = scope.documentID->rawValue();
  if (scope.kind) askScope.kinds = std::set<std::string>{std::string(rawValue(*scope.kind))};
  // Retrieval and the rerank take a while: run them behind the returned
  // stream, which then forwards the answer's pieces.
  auto out = Channel<std::string>::make();
  auto inner = std::make_shared<std::shared_ptr<Channel<std::string>>>();
  auto innerMutex = std::make_shared<std::mutex>();
  out->onTermination([inner, innerMutex](ChannelTermination how) {
    if (how != ChannelTermination::cancelled) return;
    std::lock_guard lock(*innerMutex);
    if (*inner) (*inner)->cancel();
  });
  std::thread([out, inner, innerMutex, engineSource = engine_, question, askScope] {
    try {
      const auto engine = engineSource();
      if (!engine) throw TessaryError::notFound("The on-device language model is not available.");
      const auto index = docops::AppStores::index();
      const auto provider = currentEmbeddingProvider();
      auto answer = ask({*index, *provider, *engine}, question, {}, askScope);
      {
        std::lock_guard lock(*innerMutex);
        *inner = answer.pieces;
        if (out->isTerminated()) answer.pieces->cancel();
      }
      answer.pieces->forEach([&](std::string piece) { out->send(std::move(piece)); });
      out->finish();
    } catch (...) {
      out->finish(std::current_exception());
    }
  }).detach();
  return out;
}

}  // namespace tessary::memory
