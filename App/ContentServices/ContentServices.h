// The application's wiring of the pipelines to its engines and stores: the
// content-action pipeline with the catalogue prompts, the erasure fence and
// the clinical reading plans; the import pipeline with its speech engine; and
// the one-shot rewrite. Every factory builds a new pipeline on each call.
//
// What the rest of the application provides (the shared Gemma engine, the
// router, the document store, the writer registry's erasure generation, the
// main thread) comes in through `ContentServiceBindings`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/ContentServices/EngineChoosing.h"
#include "Core/Base/Date.h"
#include "Inference/Engine/LanguageEngine.h"
#include "Pipelines/Content/ContentActionPipeline.h"
#include "Pipelines/Ports/DocumentStore.h"
#include "Pipelines/Ports/SpeechTranscribing.h"
#include "Pipelines/Ports/TextGenerating.h"
#include "Pipelines/Recording/ImportPipeline.h"

namespace tessary {

struct ContentServiceBindings {
  // The process's one Gemma engine, created on first use and never replaced.
  std::function<std::shared_ptr<inference::LanguageEngine>()> sharedGemmaEngine;
  // A new engine router over the given Gemma engine; creating one loads no model.
  std::function<std::shared_ptr<EngineChoosing>(std::shared_ptr<inference::LanguageEngine> gemma)> makeRouter;
  // The library's document store.
  std::function<std::shared_ptr<DocumentStore>()> documentStore;
  // The writer registry's erasure generation; raised by one before a delete-all.
  std::function<std::int64_t()> erasureGeneration;
  // Runs the function on the main thread and waits for it (the registry lives there).
  std::function<void(const std::function<void()>&)> runOnMainThread;
  // The throwaway library's folder when one is in use (clinical debug dumps go there).
  std::function<std::optional<std::filesystem::path>()> supportDirectoryOverride;
  std::function<Date()> now;
  // Speech engines by import key: "gemma", "nemotron", and the system recogniser for any other.
  std::function<std::shared_ptr<SpeechTranscribing>()> gemmaTranscriber;
  std::function<std::shared_ptr<SpeechTranscribing>()> nemotronTranscriber;
  std::function<std::shared_ptr<SpeechTranscribing>()> systemTranscriber;
  std::function<std::shared_ptr<AudioDecoding>()> audioDecoder;

  // The Linux defaults for speech and decoding: the routed transcriber (2240 ms
  // chunks) for "nemotron", the system recogniser for other keys, the capture
  // module's FFmpeg decoder. Gemma audio transcription has no engine here and
  // fails when used.
  static ContentServiceBindings withLinuxSpeech(ContentServiceBindings bindings);
};

class ContentServices {
 public:
  explicit ContentServices(ContentServiceBindings bindings);

  const ContentServiceBindings& bindings() const { return bindings_; }

  // Temperature 0.3, at most 2048 tokens, dense only, the limit not enforced, thinking unset.
  static inference::GenOptions contentOptions();

  // A routed engine over a new router for summaries with the empty category.
  std::shared_ptr<const TextGenerating> makeDefaultContentEngine() const;

  // The engine of clinical summaries: the default content engine, wrapped in
  // the clinical debug dump when that is switched on for a throwaway library.
  std::shared_ptr<const TextGenerating> makeContentEngine() const;

  // A new pipeline; without an engine it uses a new default content engine and
  // a content engine of its own for clinical-note summaries.
  ContentActionPipeline makeContentActionPipeline(
      std::shared_ptr<const TextGenerating> textEngine = nullptr,
      std::optional<std::int64_t> mapReduceWordThreshold = std::nullopt,
      std::optional<std::int64_t> mapReduceChunkWords = std::nullopt) const;

  // Opens a fence on the erasure generation; its check answers whether no
  // delete-all happened since.
  ContentActionPipeline::FenceCheck openWriteFence() const;

  // A new import pipeline whose speech engine the key chooses (exact, case-sensitive).
  ImportPipeline makeImportPipeline(const std::string& engine) const;

  // The text rewritten by the instruction through the shared Gemma engine.
  // Returns the empty text on the empty text and on EVERY failure, so an empty
  // result never means "the text should become empty": a caller must keep the
  // user's text then (see `rewrittenOrOriginal`). Never throws.
  std::string rewriteText(const std::string& text, const std::string& instruction) const;

  // `rewriteText`, or the original text when the rewrite came back empty.
  std::string rewrittenOrOriginal(const std::string& text, const std::string& instruction) const;

  // The user prompt of a rewrite.
  static std::string rewritePrompt(const std::string& text, const std::string& instruction);
  static constexpr const char* kRewriteSystemPrompt =
      "You are a precise text editor. Output only the rewritten text.";

 private:
  ContentServiceBindings bindings_;
};

}  // namespace tessary
