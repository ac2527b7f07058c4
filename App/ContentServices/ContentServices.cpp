#include "App/ContentServices/ContentServices.h"

#include <utility>

#include "App/ContentServices/CataloguePromptBuilder.h"
#include "App/ContentServices/ClinicalReading.h"
#include "App/ContentServices/LiveAudioDecoder.h"
#include "App/ContentServices/LiveTranscriber.h"
#include "App/ContentServices/RoutedTextEngine.h"
#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Modes/Clinical/ContentEngine.h"
#include "Transcription/GemmaAudio/GemmaAudioTranscriber.h"
#include "Transcription/Transcribers/RoutedTranscriber.h"
#include "Transcription/Transcribers/SpeechAnalyzerTranscriber.h"

namespace tessary {

namespace {

constexpr std::int64_t kImportChunkMs = 2240;

}  // namespace

ContentServiceBindings ContentServiceBindings::withLinuxSpeech(ContentServiceBindings bindings) {
  bindings.gemmaTranscriber = [] {
    return std::make_shared<LiveGemmaTranscriber>(std::make_shared<GemmaAudioTranscriber>());
  };
  bindings.nemotronTranscriber = [] {
    return std::make_shared<LiveNemotronTranscriber>(std::make_shared<RoutedTranscriber>(kImportChunkMs));
  };
  bindings.systemTranscriber = [] {
    return std::make_shared<LiveTranscriber>(std::make_shared<SpeechAnalyzerTranscriber>());
  };
  bindings.audioDecoder = [] { return std::make_shared<LiveAudioDecoder>(); };
  return bindings;
}

ContentServices::ContentServices(ContentServiceBindings bindings) : bindings_(std::move(bindings)) {}

inference::GenOptions ContentServices::contentOptions() {
  return inference::GenOptions{0.3, 2048, true, false, std::nullopt};
}

std::shared_ptr<const TextGenerating> ContentServices::makeDefaultContentEngine() const {
  return std::make_shared<RoutedTextEngine>(bindings_.makeRouter(bindings_.sharedGemmaEngine()),
                                            InferenceTask::summary(""), contentOptions());
}

std::shared_ptr<const TextGenerating> ContentServices::makeContentEngine() const {
  return tessary::makeContentEngine(
      [this] { return makeDefaultContentEngine(); },
      bindings_.supportDirectoryOverride ? bindings_.supportDirectoryOverride() : std::nullopt);
}

ContentActionPipeline::FenceCheck ContentServices::openWriteFence() const {
  // The check owns what it reads, so it stays valid whatever happens to this object.
  auto read = [erasure = bindings_.erasureGeneration, onMainThread = bindings_.runOnMainThread] {
    std::int64_t generation = 0;
    onMainThread([&] { generation = erasure(); });
    return generation;
  };
  const std::int64_t opened = read();
  return [read, opened] { return read() == opened; };
}

ContentActionPipeline ContentServices::makeContentActionPipeline(
    std::shared_ptr<const TextGenerating> textEngine, std::optional<std::int64_t> mapReduceWordThreshold,
    std::optional<std::int64_t> mapReduceChunkWords) const {
  ContentActionPipeline::EngineChooser chooser;
  if (!textEngine) {
    textEngine = makeDefaultContentEngine();
    std::shared_ptr<const TextGenerating> clinical = makeContentEngine();
    chooser = [clinical](const OutputKind& kind) -> std::shared_ptr<const TextGenerating> {
      const auto* summary = kind.as<OutputKind::Summary>();
      if (summary && clinicalNoteFormat(summary->category)) return clinical;
      return nullptr;
    };
  }
  const auto promptBuilder = std::make_shared<const CataloguePromptBuilder>();
  return ContentActionPipeline(
      bindings_.documentStore(), std::move(textEngine), Engine::gemmaE4B, bindings_.now,
      [promptBuilder](const OutputKind& kind, const std::string& transcript) {
        return (*promptBuilder)(kind, transcript);
      },
      [services = *this] { return services.openWriteFence(); },
      [](const OutputKind& kind) { return longRecordReading(kind); }, mapReduceWordThreshold,
      mapReduceChunkWords, std::move(chooser));
}

ImportPipeline ContentServices::makeImportPipeline(const std::string& engine) const {
  std::shared_ptr<SpeechTranscribing> transcriber;
  if (engine == "gemma") {
    transcriber = bindings_.gemmaTranscriber();
  } else if (engine == "nemotron") {
    transcriber = bindings_.nemotronTranscriber();
  } else {
    transcriber = bindings_.systemTranscriber();
  }
  return ImportPipeline(bindings_.audioDecoder(), std::move(transcriber), bindings_.documentStore(),
                        bindings_.now);
}

std::string ContentServices::rewritePrompt(const std::string& text, const std::string& instruction) {
  return "Rewrite the TEXT according to the INSTRUCTION. Output ONLY the rewritten text \u2014 no preamble,\n"
         "no quotes, no explanation.\n\nINSTRUCTION: " +
         instruction + "\n\nTEXT:\n" + text;
}

std::string ContentServices::rewriteText(const std::string& text, const std::string& instruction) const {
  if (text.empty()) return {};
  try {
    const auto engine = bindings_.sharedGemmaEngine();
    TextPieces pieces = engine->generate(
        inference::Prompt{kRewriteSystemPrompt, rewritePrompt(text, instruction)}, contentOptions());
    std::string answer;
    while (auto piece = pieces->next()) answer += *piece;
    return text::trimmingWhitespaceAndNewlines(answer);
  } catch (...) {
    return {};
  }
}

std::string ContentServices::rewrittenOrOriginal(const std::string& text,
                                                 const std::string& instruction) const {
  std::string rewritten = rewriteText(text, instruction);
  return rewritten.empty() ? text : rewritten;
}

}  // namespace tessary
