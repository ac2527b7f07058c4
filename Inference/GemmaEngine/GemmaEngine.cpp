#include "Inference/GemmaEngine/GemmaEngine.h"

#include <cstdio>
#include <utility>

#include "Core/Files/TestProcessGuard.h"

namespace tessary::inference {

namespace {

std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

GemmaEngine::LogSink& logSink() {
  static GemmaEngine::LogSink sink;
  return sink;
}

}  // namespace

std::shared_ptr<GemmaEngine> GemmaEngine::create(std::shared_ptr<litert::NativeRuntime> runtime,
                                                 GemmaEngineSettings settings) {
  files::guardAgainstProductionData(settings.hubCacheRoot, "GemmaEngine");
  files::guardAgainstProductionData(settings.modelDirectory, "GemmaEngine");
  return std::shared_ptr<GemmaEngine>(new GemmaEngine(std::move(runtime), std::move(settings)));
}

GemmaEngine::GemmaEngine(std::shared_ptr<litert::NativeRuntime> runtime, GemmaEngineSettings settings)
    : settings_(std::move(settings)), runtime_(std::move(runtime)) {}

GemmaEngine::~GemmaEngine() {
  for (auto& timer : reloadTimers_) timer.cancel();
  // The cached sessions and the engine go on the worker, which then stops.
  worker_.release(std::make_shared<std::pair<decltype(prefixes_), decltype(engine_)>>(std::move(prefixes_),
                                                                                      std::move(engine_)));
}

const PinnedHubModel& GemmaEngine::model() {
  return PinnedHubModel::gemmaE4B();
}

const std::string& GemmaEngine::modelID() {
  return model().repo;
}

std::int64_t GemmaEngine::contextTokens() {
  return ContextSizes::process().full;
}

std::int64_t GemmaEngine::dictationContextTokens() {
  return ContextSizes::process().dictation;
}

void GemmaEngine::setLog(LogSink sink) {
  std::lock_guard lock(logMutex());
  logSink() = std::move(sink);
}

GemmaEngine::LogSink GemmaEngine::log() {
  std::lock_guard lock(logMutex());
  return logSink();
}

void GemmaEngine::emit(const std::string& line) const {
  if (settings_.debug) std::fprintf(stderr, "[GemmaEngine] %s\n", line.c_str());
  if (auto sink = log()) sink(line);
}

bool GemmaEngine::isLoaded() const {
  std::lock_guard lock(mutex_);
  return isLoaded_;
}

std::int64_t GemmaEngine::loadedContextTokens() const {
  std::lock_guard lock(mutex_);
  return loadedContextTokens_;
}

std::optional<GemmaEngine::LoadRecord> GemmaEngine::lastLoad() const {
  std::lock_guard lock(mutex_);
  return lastLoad_;
}

std::string GemmaEngine::lastPath() const {
  std::lock_guard lock(mutex_);
  return lastPath_;
}

void GemmaEngine::setLastPath(const std::string& path) {
  std::lock_guard lock(mutex_);
  lastPath_ = path;
}

}  // namespace tessary::inference
