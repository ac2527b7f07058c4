#include "App/DocumentOperations/Wiring.h"

#include "App/DocumentOperations/AppStores.h"
#include "App/DocumentOperations/VaultWriters.h"
#include "App/Shell/Rules/SupportPaths.h"

namespace tessary::docops {

ContentServiceBindings withDocumentStore(ContentServiceBindings bindings) {
  bindings.documentStore = [] { return std::static_pointer_cast<DocumentStore>(AppStores::documentStore()); };
  bindings.erasureGeneration = [] { return VaultWriters::shared().erasure(); };
  return bindings;
}

SpeakerServices withDocumentOperations(SpeakerServices services, SpeakerStatus status) {
  services.database = AppStores::index();
  services.supportDirectory = shell::appSupportDirectory();
  services.operations = std::make_shared<SpeakerGuard>(std::move(status));
  services.indexer = std::make_shared<HandleIndexer>();
  services.erasureGeneration = [] { return static_cast<std::uint64_t>(VaultWriters::shared().erasure()); };
  return services;
}

}  // namespace tessary::docops
