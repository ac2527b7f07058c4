#include "Inference/MLXEngine/MLXGemmaEngine.h"

#include <malloc.h>

#include <array>
#include <cstdio>

#include "Core/Base/TessaryError.h"
#include "Core/Files/DataPaths.h"
#include "Inference/Hub/HubClient.h"
#include "Inference/MLXEngine/MLXGemmaEngineImpl.h"

namespace tessary::inference {

MLXGemmaEngineSettings MLXGemmaEngineSettings::standard() {
  MLXGemmaEngineSettings settings;
  settings.model = MLXGemmaEngine::model();
  settings.draft = MLXGemmaEngine::draft();
  settings.hubCacheRoot = MLXGemmaEngine::hubCacheRoot();
  settings.modelDirectory = MLXGemmaEngine::modelDirectory();
  settings.draftDirectory = MLXGemmaEngine::draftDirectory();
  return settings;
}

MLXGemmaEngine::MLXGemmaEngine() : MLXGemmaEngine(MLXGemmaEngineSettings::standard()) {}

MLXGemmaEngine::MLXGemmaEngine(MLXGemmaEngineSettings settings)
    : impl_(std::make_shared<Impl>(std::move(settings))) {}

MLXGemmaEngine::~MLXGemmaEngine() {
  impl_->cancelAndWaitForRequests();
}

const PinnedHubModel& MLXGemmaEngine::model() {
  return PinnedHubModel::gemmaE4B();
}
const PinnedHubModel& MLXGemmaEngine::draft() {
  return PinnedHubModel::gemmaDrafter();
}
const std::string& MLXGemmaEngine::modelID() {
  return model().repo;
}
const std::string& MLXGemmaEngine::draftModelID() {
  return draft().repo;
}

const std::filesystem::path& MLXGemmaEngine::hubCacheRoot() {
  static const std::filesystem::path root = defaultHubCacheRoot();
  return root;
}

const std::filesystem::path& MLXGemmaEngine::modelDirectory() {
  static const std::filesystem::path folder =
      files::productionDataRoot() / "models" / "gemma-4-E4B-it-qat-4bit";
  return folder;
}

const std::filesystem::path& MLXGemmaEngine::draftDirectory() {
  static const std::filesystem::path folder =
      modelDirectory().parent_path() / "gemma-4-E4B-it-qat-assistant-4bit";
  return folder;
}

AssetReadiness MLXGemmaEngine::languageModelReadiness(
    const std::filesystem::path& hubCacheRoot,
    const std::optional<std::filesystem::path>& legacyModelDirectory,
    const std::optional<std::filesystem::path>& legacyDraftDirectory) {
  const std::array<AssetReadiness, 2> parts{model().readiness(hubCacheRoot, legacyModelDirectory),
                                            draft().readiness(hubCacheRoot, legacyDraftDirectory)};
  return AssetReadiness::combine(parts);
}

const MLXGemmaEngineSettings& MLXGemmaEngine::settings() const {
  return impl_->settings;
}

bool MLXGemmaEngine::isLoaded() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->isLoaded;
}

std::set<MLXGemmaEngine::Component> MLXGemmaEngine::missingComponents() const {
  return impl_->missing();
}

void MLXGemmaEngine::ensureLoaded(const Progress& progress) {
  impl_->ensureLoaded(progress);
}

void MLXGemmaEngine::unload() {
  std::shared_ptr<mlxengine::ModelContainer> container;
  std::shared_ptr<mlxengine::DrafterBox> drafter;
  {
    std::lock_guard lock(impl_->mutex);
    container = std::move(impl_->container);
    drafter = std::move(impl_->drafterBox);
    impl_->container.reset();
    impl_->drafterBox.reset();
    impl_->isLoaded = false;
  }
  // A request still running keeps its own reference; the last one frees the model.
  container.reset();
  drafter.reset();
  // Hand the freed weights back to the system rather than keeping them in the allocator.
  malloc_trim(0);
}

ResourceScheduler& MLXGemmaEngine::Impl::scheduler() const {
  return settings.scheduler ? *settings.scheduler : ResourceScheduler::shared();
}

void MLXGemmaEngine::Impl::emit(const std::string& line) const {
  if (settings.diagnostics) {
    settings.diagnostics(line);
    return;
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void MLXGemmaEngine::Impl::fault(std::string_view step) const {
  if (settings.faultHook) settings.faultHook(step);
}

void MLXGemmaEngine::Impl::track(Task<void> task) {
  std::lock_guard lock(requestsMutex);
  std::erase_if(requests, [](const Task<void>& request) { return request.isDone(); });
  requests.push_back(std::move(task));
}

void MLXGemmaEngine::Impl::cancelAndWaitForRequests() {
  std::vector<Task<void>> running;
  {
    std::lock_guard lock(requestsMutex);
    running.swap(requests);
  }
  for (const auto& request : running) request.cancel();
  for (const auto& request : running) {
    try {
      request.wait();
    } catch (...) {
      // The waiting thread itself was cancelled; the request still stops on its own.
    }
  }
}

std::string describeError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TessaryError& e) {
    return e.description();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace tessary::inference
