// Getting a model into memory: readiness and download, the one place that
// decides whether to load, loading at a context size, unloading.
#include <chrono>
#include <cstdio>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Clock.h"
#include "Inference/GemmaEngine/GemmaEngine.h"
#include "Inference/GemmaEngine/RuntimeCacheCleanup.h"
#include "Inference/Hub/RepositoryID.h"

namespace tessary::inference {

namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

double secondsSince(const Clock& clock, std::chrono::nanoseconds start) {
  return std::chrono::duration<double>(clock.monotonicNow() - start).count();
}

}  // namespace

AssetReadiness GemmaEngine::languageModelReadiness(const fs::path& hubCacheRoot,
                                                   const std::optional<fs::path>& legacyModelDirectory,
                                                   const std::optional<fs::path>& /*legacyDraftDirectory*/) {
  return model().readiness(hubCacheRoot, legacyModelDirectory);
}

AssetReadiness GemmaEngine::readiness() const {
  return languageModelReadiness(settings_.hubCacheRoot, settings_.modelDirectory, settings_.modelDirectory);
}

fs::path GemmaEngine::downloadModel(const Progress& progress) {
  return ensureModelPresent(progress);
}

fs::path GemmaEngine::ensureModelPresent(const Progress& progress) {
  if (auto folder = readiness().directory()) return *folder;
  const auto downloader = settings_.downloader;
  const auto hubCacheRoot = settings_.hubCacheRoot;
  DownloadProgress listener = progress ? DownloadProgress(progress) : DownloadProgress([](double) {});
  return SharedDownload::shared().run(listener, [downloader, hubCacheRoot](const DownloadProgress& reporter) {
    const PinnedHubModel& pin = model();
    if (!RepositoryID::parse(pin.repo))
      throw TessaryError::unsupported("Bad model repository id " + pin.repo);
    if (!downloader) throw TessaryError::unsupported("No model download is available in this build");
    fs::path folder = downloader(pin, hubCacheRoot, reporter);
    auto problems = pin.problems(folder);
    if (!problems.empty()) {
      throw TessaryError::unsupported("Language model download incomplete: " + joined(problems, ", "));
    }
    return folder;
  });
}

void GemmaEngine::ensureLoaded(const Progress& progress) {
  {
    std::lock_guard lock(mutex_);
    if (engine_) return;
  }
  downloadModel(progress);
  ResourceScheduler::shared().withLease(ResourcePhase::answering,
                                        [&](const auto&) { ensureContext(0, std::nullopt, progress); });
}

void GemmaEngine::waitForLoad(Lock& lock) {
  auto task = *loadTask_;
  auto id = loadTaskID_;
  lock.unlock();
  uncancellable([&] { task.wait(); });
  lock.lock();
  if (loadTask_ && loadTaskID_ == id) loadTask_.reset();
  changed_.notify_all();
}

void GemmaEngine::ensureContext(std::int64_t atLeast, std::optional<std::int64_t> exactly,
                                const Progress& progress, bool reloadAtCurrentSize) {
  Lock lock(mutex_);
  for (;;) {
    if (shuttingDown_) throw TessaryError::unsupported("Tessary is quitting");
    if (loadTask_) {
      // Joining a load drops its failure: this caller decides again.
      waitForLoad(lock);
      continue;
    }
    std::int64_t target = 0;
    if (reloadAtCurrentSize) {
      if (!engine_) return;
      target = loadedContextTokens_;
    } else if (!exactly) {
      if (engine_ && loadedContextTokens_ >= atLeast) return;
      target = atLeast > settings_.context.dictation ? settings_.context.full : settings_.context.dictation;
    } else {
      target = *exactly;
    }
    if (!reloadAtCurrentSize && engine_ && loadedContextTokens_ == target) return;
    if (engine_ && busy_ > 0) {
      // Never replace the engine under a running request.
      uncancellable([&] { changed_.wait(lock, [&] { return busy_ == 0; }); });
      continue;
    }

    auto self = shared_from_this();
    auto task = spawn([self, target, progress] { self->load(target, progress); });
    loadTask_ = task;
    const auto id = ++loadTaskID_;
    lock.unlock();
    uncancellable([&] { task.wait(); });
    lock.lock();
    if (loadTask_ && loadTaskID_ == id) loadTask_.reset();
    changed_.notify_all();
    lock.unlock();
    task.get();
    return;
  }
}

void GemmaEngine::load(std::int64_t contextTokens, const Progress& progress) {
  auto clock = Clock::current();
  const auto start = clock->monotonicNow();
  std::int64_t previous = 0;
  {
    Lock lock(mutex_);
    if (engine_) {
      previous = loadedContextTokens_;
      unloadLocked();
    }
  }

  const fs::path folder = ensureModelPresent(progress);

  litert::LiteRTEngineOptions options;
  options.modelPath = folder.string();
  options.maxNumTokens = contextTokens;
  options.cacheDirectory = settings_.runtimeCacheDirectory.string();
  options.activation = litert::LiteRTActivation::float32;
  options.drafter = litert::LiteRTDrafter::on;
  options.backend = "gpu";
  auto made = worker_.run([&] { return litert::LiteRTEngine::create(options, runtime_); });

  {
    Lock lock(mutex_);
    // Defensive: a load that overlapped another never keeps two engines.
    if (engine_) unloadLocked();
    engine_ = std::move(made);
    ++engineEpoch_;
    loadedContextTokens_ = contextTokens;
    isLoaded_ = true;
    baselineFootprintMB_.reset();
    generationsSinceLoad_ = 0;
    reloadWanted_ = false;
    changed_.notify_all();
  }
  auto cleanup = removeStaleRuntimeCaches(folder, settings_.runtimeCacheDirectory);
  if (cleanup.removedFiles > 0) {
    if (auto sink = log()) sink(describe(cleanup));
  }
  ResourceScheduler::shared().noteLoaded(ResourceRole::generation);

  const double engineSeconds = secondsSince(*clock, start);
  rebuildCachedPrompts();
  const double totalSeconds = secondsSince(*clock, start);

  auto footprint = settings_.footprintMB ? settings_.footprintMB() : std::nullopt;
  {
    Lock lock(mutex_);
    lastLoad_ = LoadRecord{previous, contextTokens, totalSeconds, footprint.value_or(0)};
  }
  auto again = settings_.footprintMB ? settings_.footprintMB() : std::nullopt;
  char line[256];
  std::snprintf(
      line, sizeof line,
      "loaded at %lld tokens (from %lld): engine %.2f s, cached prompts rebuilt by %.2f s, footprint %.0f MB",
      static_cast<long long>(contextTokens), static_cast<long long>(previous), engineSeconds, totalSeconds,
      again.value_or(0));
  emit(line);
}

void GemmaEngine::unload() {
  Lock lock(mutex_);
  unloadLocked();
}

void GemmaEngine::unloadLocked() {
  auto oldPrefixes = std::make_shared<decltype(prefixes_)>(std::move(prefixes_));
  prefixes_.clear();
  prefixOrder_.clear();
  auto oldEngine = std::move(engine_);
  engine_.reset();
  ++engineEpoch_;
  isLoaded_ = false;
  loadedContextTokens_ = 0;
  baselineFootprintMB_.reset();
  // Sessions still in use hold the engine, so the native engine is deleted
  // only after they have been closed and released on the worker.
  worker_.release(std::move(oldPrefixes));
  worker_.release(std::move(oldEngine));
  changed_.notify_all();
}

void GemmaEngine::rebuildCachedPrompts() {
  std::vector<std::string> order;
  {
    std::lock_guard lock(mutex_);
    order = recipeOrder_;
  }
  for (const auto& key : order) {
    {
      std::lock_guard lock(mutex_);
      auto recipe = recipes_.find(key);
      if (recipe == recipes_.end()) continue;
      pendingPrefix_ = PendingPrefix{key, recipe->second};
    }
    buildPendingPrefix();
  }
  refillSpares();
}

void GemmaEngine::endRequest() {
  std::lock_guard lock(mutex_);
  --busy_;
  if (busy_ == 0) changed_.notify_all();
}

}  // namespace tessary::inference
