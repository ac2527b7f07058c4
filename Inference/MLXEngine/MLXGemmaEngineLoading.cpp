// Loading: what is missing is worked out, then again under the lease, and
// the weights are loaded before the drafter, each from a ready folder or
// after a hub download.
#include <algorithm>

#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Gemma4/Multimodal/Gemma4MultimodalRegistration.h"
#include "Inference/Hub/HubBridge.h"
#include "Inference/Hub/HubClient.h"
#include "Inference/MLXEngine/GemmaTurnTokenizer.h"
#include "Inference/MLXEngine/MLXGemmaEngineImpl.h"

namespace tessary::inference {

namespace {

std::vector<std::string> requiredFileNames(const PinnedHubModel& pin) {
  std::vector<std::string> names;
  for (const auto& [name, size] : pin.requiredFiles) names.push_back(name);
  return names;
}

// The model types a folder's configuration names, multimodal as the other
// Gemma 4 users of the process register them (a text-only registration here
// would replace theirs).
void registerModelTypes() {
  gemma4::Gemma4MultimodalRegistration::registerModelTypes(true);
}

}  // namespace

std::set<MLXGemmaEngine::Component> MLXGemmaEngine::Impl::missing() const {
  std::lock_guard lock(mutex);
  std::set<Component> parts;
  if (!container) parts.insert(Component::weights);
  if (!drafterBox) parts.insert(Component::drafter);
  return parts;
}

void MLXGemmaEngine::Impl::ensureLoaded(const Progress& progress) {
  if (missing().empty()) return;
  scheduler().withLease(ResourcePhase::answering,
                        [&](const ResourceScheduler::Lease&) { loadMissing(progress); });
}

std::filesystem::path MLXGemmaEngine::Impl::download(const PinnedHubModel& pin,
                                                     const Progress& progress) const {
  std::shared_ptr<ModelDownloader> downloader;
  if (settings.makeDownloader) {
    downloader = settings.makeDownloader(settings.hubCacheRoot);
  } else {
    HubClientOptions options;
    options.cacheRoot = settings.hubCacheRoot;
    for (const PinnedHubModel* served : {&settings.model, &settings.draft}) {
      if (std::find(options.pins.begin(), options.pins.end(), *served) == options.pins.end()) {
        options.pins.push_back(*served);
      }
    }
    downloader = std::make_shared<HubBridge>(std::make_shared<HubClient>(std::move(options)));
  }
  return downloader->download(pin.repo, pin.revision, requiredFileNames(pin), false, [&](double fraction) {
    if (progress) progress(fraction);
  });
}

void MLXGemmaEngine::Impl::loadMissing(const Progress& progress) {
  // Another request may have loaded everything while this one waited for the lease.
  const std::set<Component> parts = missing();
  if (parts.empty()) return;

  if (parts.count(Component::weights)) {
    registerModelTypes();
    const AssetReadiness readiness = settings.model.readiness(settings.hubCacheRoot, settings.modelDirectory);
    // Only the ready path reports completion; a download reports its own progress.
    const std::filesystem::path folder =
        readiness.directory() ? *readiness.directory() : download(settings.model, progress);
    auto loaded = mlxengine::loadContainer(folder, mlxengine::gemmaTokenizerFolderLoader());
    {
      std::lock_guard lock(mutex);
      container = std::move(loaded);
    }
    if (readiness.isReady() && progress) progress(1.0);
  }

  if (parts.count(Component::drafter)) {
    // The drafter is a Gemma 4 text model of its own sharing the target's tokenizer.
    registerModelTypes();
    const AssetReadiness readiness = settings.draft.readiness(settings.hubCacheRoot, settings.draftDirectory);
    const std::filesystem::path folder =
        readiness.directory() ? *readiness.directory() : download(settings.draft, {});
    auto drafter = mlxengine::loadDrafter(folder, mlxengine::gemmaTokenizerFolderLoader());
    std::lock_guard lock(mutex);
    drafterBox = std::move(drafter);
  }

  {
    std::lock_guard lock(mutex);
    isLoaded = true;
  }
  scheduler().noteLoaded(ResourceRole::generation);
}

}  // namespace tessary::inference
