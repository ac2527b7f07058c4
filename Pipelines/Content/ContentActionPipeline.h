// Turns the stored transcript of one document into a generated output (a
// summary, a translation or a created text): reads the source, builds the
// prompt, streams the text from an engine, writes it as a derived file and
// records an `Output` for it, but only while the library was not erased since
// the action began. Long transcripts are read window by window and reduced.
//
// The configuration is fixed at creation and nothing else is kept, so actions
// may run side by side from several threads.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Domain/Engine.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Language.h"
#include "Core/Domain/Output.h"
#include "Pipelines/Content/LongRecordReading.h"
#include "Pipelines/Ports/DocumentStore.h"
#include "Pipelines/Ports/TextGenerating.h"

namespace tessary {

class ContentActionPipeline {
 public:
  using LongRecordReading = tessary::LongRecordReading;
  using PromptBuilder = std::function<std::string(const OutputKind& kind, const std::string& transcript)>;
  // Answers whether the library is still the one the action began on.
  using FenceCheck = std::function<bool()>;
  // Opens a fence at the start of an action.
  using WriteFence = std::function<FenceCheck()>;
  using ReadingChooser = std::function<LongRecordReading(const OutputKind& kind)>;
  using EngineChooser = std::function<std::shared_ptr<const TextGenerating>(const OutputKind& kind)>;

  // The library was erased while the output was being generated.
  class LibraryErased : public std::exception {
   public:
    const char* what() const noexcept override;
    friend bool operator==(const LibraryErased&, const LibraryErased&) { return true; }
  };

  // The output could not be committed and its derived file could not be
  // removed either. The fields are for diagnosis only.
  class GeneratedContentLeftBehind : public std::exception {
   public:
    GeneratedContentLeftBehind(std::string path, std::string commitFailure, std::string cleanupFailure)
        : path(std::move(path)),
          commitFailure(std::move(commitFailure)),
          cleanupFailure(std::move(cleanupFailure)) {}
    const char* what() const noexcept override;
    friend bool operator==(const GeneratedContentLeftBehind& a, const GeneratedContentLeftBehind& b) {
      return a.path == b.path && a.commitFailure == b.commitFailure && a.cleanupFailure == b.cleanupFailure;
    }

    std::string path;
    std::string commitFailure;
    std::string cleanupFailure;
  };

  struct Produced {
    Output output;
    std::string text;
  };

  static constexpr const char* kThresholdVariable = "TESSARY_SUMMARY_MAPREDUCE_WORDS";
  static constexpr const char* kChunkWordsVariable = "TESSARY_SUMMARY_CHUNK_WORDS";
  static constexpr std::int64_t kDefaultThresholdWords = 8500;
  static constexpr std::int64_t kDefaultChunkWords = 4000;

  ContentActionPipeline(std::shared_ptr<DocumentStore> store,
                        std::shared_ptr<const TextGenerating> textEngine, Engine engine,
                        std::function<Date()> clock, PromptBuilder promptBuilder, WriteFence writeFence,
                        ReadingChooser longRecordReading,
                        std::optional<std::int64_t> mapReduceWordThreshold = std::nullopt,
                        std::optional<std::int64_t> mapReduceChunkWords = std::nullopt,
                        EngineChooser textEngineForKind = nullptr);

  Produced produce(const DocumentID& documentID, const OutputKind& kind, const std::optional<Language>& lang,
                   const std::optional<std::string>& preparation, const std::optional<std::string>& mode,
                   const std::optional<TemplateRecipe>& recipe) const;

  Output summarize(const DocumentID& documentID, const std::string& category,
                   const std::optional<std::string>& preparation = std::nullopt) const;
  Output translate(const DocumentID& documentID, const Language& to) const;
  Output create(const DocumentID& documentID, const std::string& type) const;

  // The pipeline's own prompts, for callers without a catalogue prompt.
  static std::string defaultPromptBuilder(const OutputKind& kind, const std::string& transcript);

  // Windows of whole turns; see longrecord::chunkTurns.
  static std::vector<std::string> chunkTurns(const std::string& text, std::int64_t maxWords);

  // The transcript with the preparation standing before it under a marker
  // line; the transcript alone when the preparation is absent or empty.
  static std::string preparedText(const std::string& transcript,
                                  const std::optional<std::string>& preparation);

  const std::optional<std::int64_t>& wordThresholdOverride() const { return wordThresholdOverride_; }
  const std::optional<std::int64_t>& chunkWordsOverride() const { return chunkWordsOverride_; }

  // The threshold and window size in force now (override, environment, default).
  std::int64_t wordThreshold() const;
  std::int64_t chunkWords() const;

 private:
  const TextGenerating& engineFor(const OutputKind& kind,
                                  std::shared_ptr<const TextGenerating>& holder) const;
  std::string generateTrimmed(const OutputKind& kind, const std::string& prompt) const;
  std::string generateRaw(const OutputKind& kind, const std::string& prompt) const;
  std::string readLongRecord(const std::string& transcript, const OutputKind& kind,
                             const LongRecordReading& plan,
                             const std::optional<std::string>& preparation) const;
  std::string writeBySection(const std::string& combined, const std::vector<WindowResult>& results,
                             const OutputKind& kind, const LongRecordReading& plan,
                             const std::optional<std::string>& preparation) const;

  std::shared_ptr<DocumentStore> store_;
  std::shared_ptr<const TextGenerating> textEngine_;
  EngineChooser textEngineForKind_;
  Engine engine_;
  std::function<Date()> clock_;
  PromptBuilder promptBuilder_;
  WriteFence writeFence_;
  ReadingChooser longRecordReading_;
  std::optional<std::int64_t> wordThresholdOverride_;
  std::optional<std::int64_t> chunkWordsOverride_;
};

// "summary", "translation" or "create".
std::string outputKindWord(const OutputKind& kind);

}  // namespace tessary
