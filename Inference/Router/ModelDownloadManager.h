// Downloads (and thereby loads) a model by identifier through the live Gemma
// engine, and reports which models are installed. The drafter identifier is
// an alias of the model it drafts for; any other identifier is refused.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "Core/Domain/AssetReadiness.h"
#include "Inference/Engine/Requests.h"
#include "Inference/Router/LiveEngine.h"

namespace tessary::inference {

class ModelDownloadManager {
 public:
  // Whether the model files are on disk; must be safe to call from any thread.
  using Readiness = std::function<AssetReadiness()>;

  // `gemma` must not be null.
  ModelDownloadManager(std::shared_ptr<GemmaEngine> gemma, Readiness readiness);
  ModelDownloadManager(std::shared_ptr<LiveEngine> gemma, Readiness readiness);

  // Throws TessaryError::unsupported ("Unknown model <id>") for an identifier
  // it does not know, without touching the engine; otherwise the engine's error.
  void download(const ModelID& id, const LiveEngine::Progress& progress);

  // The Gemma model when the engine is loaded or its files are ready; the
  // drafter is never reported.
  std::set<ModelID> installed() const;

 private:
  const std::shared_ptr<LiveEngine> gemma_;
  const Readiness readiness_;
  // Readiness checks run one at a time.
  mutable std::mutex readinessMutex_;
};

}  // namespace tessary::inference
