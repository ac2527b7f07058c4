#include "App/Models/Defaults/DefaultModelsEnvironment.h"

#include "App/Memory/Composition/EmbeddingGemmaLoader.h"
#include "Inference/GemmaEngine/GemmaEngine.h"
#include "Inference/Hub/HubClient.h"
#include "Transcription/Toolkit/SpeechToolkit.h"
#include "Transcription/Transcribers/SpeechModelDownload.h"
#include "Transcription/Transcribers/SpeechRouting.h"

#include <stdexcept>

namespace tessary::models {

namespace fs = std::filesystem;

namespace {

fs::path speechModelsRoot() {
  const auto toolkit = speechkit::SpeechToolkit::shared();
  return toolkit ? toolkit->defaultModelsRoot() : fs::path();
}

// The search model is the pinned contextual encoder in the hub cache.
inference::PinnedHubModel searchModelPin() {
  return inference::PinnedHubModel{.repo = memory::kEmbeddingGemmaRepository,
                                   .revision = memory::kEmbeddingGemmaRevision,
                                   .requiredFiles = {}};
}

AssetReadiness searchModelReadiness(const fs::path& hubCache) {
  const auto folder = memory::embeddingGemmaFolder(hubCache);
  std::error_code error;
  if (fs::is_regular_file(folder / "config.json", error)) return AssetReadiness::ready(folder);
  if (fs::exists(folder, error)) return AssetReadiness::partial({"config.json"});
  return AssetReadiness::missing();
}

std::string folderName(std::string_view languageCode) {
  const NemotronVariant variant(languageCode, 560);
  return variant.bucket == NemotronVariant::Bucket::latin ? "latin" : "multilingual";
}

}  // namespace

ModelsEnvironment defaultModelsEnvironment(DefaultEnvironmentHooks hooks) {
  ModelsEnvironment environment;
  environment.defaultRoots = [] {
    Roots roots;
    roots.hubCache = inference::defaultHubCacheRoot();
    roots.speechModels = speechModelsRoot();
    roots.languageModel = [](const Roots& r) {
      return inference::GemmaEngine::languageModelReadiness(r.hubCache, r.legacyModel, r.legacyDraft);
    };
    roots.unifiedSpeech = [](const Roots& r) { return UnifiedSpeechAssets::readiness(r.speechModels); };
    roots.speakerSeparation = [](const Roots& r) { return DiarizationAssets::readiness(r.speechModels); };
    roots.speech = [](const NemotronVariant& v, const Roots& r) { return SpeechModelAssets::readiness(v, r.speechModels); };
    roots.searchModel = [hub = roots.hubCache] { return searchModelReadiness(hub); };
    return roots;
  };
  environment.streamingFolder = [](std::string_view code) -> std::optional<std::string> {
    if (SpeechRouting::choiceForLanguageCode(code).kind() != SpeechEngineChoice::Kind::nemotron35) return std::nullopt;
    return folderName(code);
  };
  environment.streamingFolderName = [](std::string_view code) { return folderName(code); };
  environment.fetch = [hooks](const Asset& asset, const std::function<void(double)>& progress) {
    switch (asset.kind) {
      case Asset::Kind::languageModel:
        if (!hooks.fetchLanguageModel) throw std::runtime_error("the language model cannot be fetched here");
        hooks.fetchLanguageModel(progress);
        return;
      case Asset::Kind::unifiedSpeech:
        UnifiedSpeechAssets::ensure(std::nullopt, progress);
        return;
      case Asset::Kind::speech:
        SpeechModelAssets::ensure(*asset.variant, std::nullopt, progress);
        return;
      case Asset::Kind::speakerSeparation:
        if (hooks.prepareSpeakerSeparation) hooks.prepareSpeakerSeparation();
        return;
      case Asset::Kind::searchModel: {
        inference::HubClient client;
        client.download(searchModelPin(), {"config.json"}, progress);
        return;
      }
    }
  };
  // The drafting model of the superseded layout; the language model's own
  // hub folder stays (the current engine reads it).
  environment.supersededFolders = [] {
    return std::vector<fs::path>{inference::defaultHubCacheRoot() / inference::PinnedHubModel::gemmaDrafter().cacheFolderName()};
  };
  environment.firstRunPending = hooks.firstRunPending;
  return environment;
}

}  // namespace tessary::models
