#include "Transcription/Transcribers/UnifiedModel.h"

#include <utility>

#include "Transcription/Transcribers/SpeechModelAssets.h"
#include "Transcription/Transcribers/SpeechModelDownload.h"

namespace tessary {

UnifiedModel::UnifiedModel(std::shared_ptr<speechkit::SpeechToolkit> toolkit,
                           std::shared_ptr<ResourceScheduler> scheduler)
    : toolkit_(std::move(toolkit)), scheduler_(std::move(scheduler)) {}

const std::shared_ptr<UnifiedModel>& UnifiedModel::shared() {
  static const auto* instance = new std::shared_ptr<UnifiedModel>(std::make_shared<UnifiedModel>(
      speechkit::SpeechToolkit::shared(), ResourceScheduler::shared().shared_from_this()));
  return *instance;
}

namespace {

// The cached recogniser, or one loaded now and cached (replacing one loaded
// meanwhile by another caller).
template <class Recognizer, class Make>
std::shared_ptr<Recognizer> cachedOrLoaded(std::mutex& mutex,
                                           std::map<UnifiedLanguage, std::shared_ptr<Recognizer>>& cache,
                                           UnifiedLanguage language, const speechkit::SpeechToolkit& toolkit,
                                           ResourceScheduler& scheduler, Make&& make) {
  {
    std::lock_guard lock(mutex);
    if (auto found = cache.find(language); found != cache.end()) return found->second;
  }
  const auto folder = UnifiedSpeechAssets::ensureInstalled(language, toolkit);
  std::shared_ptr<Recognizer> recognizer = make();
  recognizer->loadModels(folder);
  {
    std::lock_guard lock(mutex);
    cache[language] = recognizer;
  }
  scheduler.noteLoaded(ResourceRole::asr);
  return recognizer;
}

}  // namespace

std::shared_ptr<speechkit::StreamingRecognizer> UnifiedModel::liveRecognizer(UnifiedLanguage language) {
  return cachedOrLoaded(mutex_, live_, language, *toolkit_, *scheduler_, [&] {
    return std::shared_ptr<speechkit::StreamingRecognizer>(toolkit_->makeStreamingRecognizer(
        UnifiedSpeechAssets::liveConfig(language), UnifiedSpeechAssets::precision));
  });
}

std::shared_ptr<speechkit::OfflineRecognizer> UnifiedModel::offlineRecognizer(UnifiedLanguage language) {
  return cachedOrLoaded(mutex_, offline_, language, *toolkit_, *scheduler_, [&] {
    return std::shared_ptr<speechkit::OfflineRecognizer>(toolkit_->makeOfflineRecognizer(
        UnifiedSpeechAssets::offlineConfig(language), UnifiedSpeechAssets::precision));
  });
}

AssetReadiness UnifiedModel::readiness(UnifiedLanguage language) const {
  return UnifiedSpeechAssets::installedReadiness(language, *toolkit_);
}

void UnifiedModel::unload() {
  std::lock_guard lock(mutex_);
  live_.clear();
  offline_.clear();
}

namespace UnifiedResources {

void unload() {
  UnifiedModel::shared()->unload();
}

}  // namespace UnifiedResources

std::optional<PCMBuffer> monoPCMBuffer(std::span<const float> samples) {
  if (samples.empty()) return std::nullopt;
  return PCMBuffer{{samples.begin(), samples.end()}, AudioFormat::pcm16kMono()};
}

}  // namespace tessary
