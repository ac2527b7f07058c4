#include "Inference/Router/ModelDownloadManager.h"

#include <stdexcept>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Inference/GemmaEngine/GemmaEngine.h"

namespace tessary::inference {

ModelDownloadManager::ModelDownloadManager(std::shared_ptr<GemmaEngine> gemma, Readiness readiness)
    : ModelDownloadManager(liveEngine(std::move(gemma)), std::move(readiness)) {}

ModelDownloadManager::ModelDownloadManager(std::shared_ptr<LiveEngine> gemma, Readiness readiness)
    : gemma_(std::move(gemma)), readiness_(std::move(readiness)) {
  if (!gemma_) throw std::invalid_argument("ModelDownloadManager needs an engine");
  if (!readiness_) throw std::invalid_argument("ModelDownloadManager needs a readiness check");
}

void ModelDownloadManager::download(const ModelID& id, const LiveEngine::Progress& progress) {
  if (id != ModelID::gemmaE4B() && id != ModelID::gemmaMTP()) {
    throw TessaryError::unsupported("Unknown model " + id.description());
  }
  gemma_->ensureLoaded(progress ? progress : LiveEngine::Progress([](double) {}));
}

std::set<ModelID> ModelDownloadManager::installed() const {
  if (gemma_->isLoaded()) return {ModelID::gemmaE4B()};
  std::lock_guard lock(readinessMutex_);
  if (readiness_().isReady()) return {ModelID::gemmaE4B()};
  return {};
}

}  // namespace tessary::inference
