#include "Pipelines/Content/ContentActionPipeline.h"

#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Domain/Segment.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Text/Text.h"
#include "Pipelines/Content/RecordChunking.h"
#include "Pipelines/Content/WordCounts.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Pipelines/Ports/Streams.h"

namespace tessary {

namespace {

constexpr std::string_view kTranscriptMarker =
    "=== MEETING TRANSCRIPT (the authoritative record; summarize ONLY what it shows \u2014 never state a "
    "planned "
    "item was discussed unless the transcript shows it; a planned question that wasn't addressed may be "
    "noted "
    "\"Not addressed\") ===";

std::string transcriptText(const OutputKind& kind, const std::vector<Segment>& segments) {
  if (kind.is<OutputKind::Translation>()) {
    std::string text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (i > 0) text += '\n';
      text += segments[i].text;
    }
    return text::trimmingWhitespaceAndNewlines(text);
  }
  return text::trimmingWhitespaceAndNewlines(TranscriptPrompt::text(segments));
}

}  // namespace

const char* ContentActionPipeline::LibraryErased::what() const noexcept {
  return "Your data was deleted while this was being generated, so it was not saved.";
}

const char* ContentActionPipeline::GeneratedContentLeftBehind::what() const noexcept {
  return "That couldn\u2019t be saved, and the generated file couldn\u2019t be removed either \u2014 some "
         "generated "
         "content is still on this computer.";
}

std::string outputKindWord(const OutputKind& kind) {
  if (kind.is<OutputKind::Summary>()) return "summary";
  if (kind.is<OutputKind::Translation>()) return "translation";
  return "create";
}

ContentActionPipeline::ContentActionPipeline(std::shared_ptr<DocumentStore> store,
                                             std::shared_ptr<const TextGenerating> textEngine, Engine engine,
                                             std::function<Date()> clock, PromptBuilder promptBuilder,
                                             WriteFence writeFence, ReadingChooser longRecordReading,
                                             std::optional<std::int64_t> mapReduceWordThreshold,
                                             std::optional<std::int64_t> mapReduceChunkWords,
                                             EngineChooser textEngineForKind)
    : store_(std::move(store)),
      textEngine_(std::move(textEngine)),
      textEngineForKind_(std::move(textEngineForKind)),
      engine_(engine),
      clock_(std::move(clock)),
      promptBuilder_(std::move(promptBuilder)),
      writeFence_(std::move(writeFence)),
      longRecordReading_(std::move(longRecordReading)),
      wordThresholdOverride_(mapReduceWordThreshold),
      chunkWordsOverride_(mapReduceChunkWords) {}

std::string ContentActionPipeline::defaultPromptBuilder(const OutputKind& kind,
                                                        const std::string& transcript) {
  std::string instruction;
  if (const auto* summary = kind.as<OutputKind::Summary>()) {
    instruction = "Summarize the following transcript as a " + summary->category + " summary.";
  } else if (const auto* translation = kind.as<OutputKind::Translation>()) {
    instruction = "Translate the following transcript to " + translation->language.rawValue() +
                  ", preserving segment boundaries and speaker labels.";
  } else {
    instruction = "Produce a " + kind.as<OutputKind::Create>()->type + " from the following transcript.";
  }
  return instruction + "\n\nTranscript:\n" + transcript;
}

std::vector<std::string> ContentActionPipeline::chunkTurns(const std::string& text, std::int64_t maxWords) {
  return longrecord::chunkTurns(text, maxWords);
}

std::string ContentActionPipeline::preparedText(const std::string& transcript,
                                                const std::optional<std::string>& preparation) {
  if (!preparation || preparation->empty()) return transcript;
  return *preparation + "\n" + std::string(kTranscriptMarker) + "\n" + transcript;
}

std::int64_t ContentActionPipeline::wordThreshold() const {
  if (wordThresholdOverride_) return *wordThresholdOverride_;
  return longrecord::environmentWholeNumber(kThresholdVariable).value_or(kDefaultThresholdWords);
}

std::int64_t ContentActionPipeline::chunkWords() const {
  if (chunkWordsOverride_) return *chunkWordsOverride_;
  return longrecord::environmentWholeNumber(kChunkWordsVariable).value_or(kDefaultChunkWords);
}

const TextGenerating& ContentActionPipeline::engineFor(const OutputKind& kind,
                                                       std::shared_ptr<const TextGenerating>& holder) const {
  holder = textEngineForKind_ ? textEngineForKind_(kind) : nullptr;
  if (!holder) holder = textEngine_;
  return *holder;
}

std::string ContentActionPipeline::generateRaw(const OutputKind& kind, const std::string& prompt) const {
  std::shared_ptr<const TextGenerating> engine;
  return concatenatedPieces(engineFor(kind, engine).generate(prompt));
}

std::string ContentActionPipeline::generateTrimmed(const OutputKind& kind, const std::string& prompt) const {
  return text::trimmingWhitespaceAndNewlines(generateRaw(kind, prompt));
}

ContentActionPipeline::Produced ContentActionPipeline::produce(
    const DocumentID& documentID, const OutputKind& kind, const std::optional<Language>& lang,
    const std::optional<std::string>& preparation, const std::optional<std::string>& mode,
    const std::optional<TemplateRecipe>& recipe) const {
  // Opened before anything is read, so an erase at any later point is seen.
  const FenceCheck stillSameLibrary = writeFence_();

  const SourceRead source = store_->readSource(documentID);
  const std::string transcript = transcriptText(kind, source.segments);
  const std::string kindWord = outputKindWord(kind);
  if (transcript.empty()) {
    throw TessaryError::invalidInput("ContentActionPipeline: document " + documentID.rawValue() +
                                     " has no transcript segments to " + kindWord);
  }

  std::optional<std::string> settledPreparation;
  if (kind.is<OutputKind::Summary>() && preparation) {
    std::string trimmed = text::trimmingWhitespaceAndNewlines(*preparation);
    if (!trimmed.empty()) settledPreparation = std::move(trimmed);
  }

  std::string text;
  std::optional<LongRecordReading> plan;
  if (!kind.is<OutputKind::Translation>()) {
    plan.emplace(longRecordReading_(kind));
    if (!plan->readsEveryRecord && longrecord::whitespaceWordCount(transcript) <= wordThreshold())
      plan.reset();
  }
  if (plan) {
    text = readLongRecord(transcript, kind, *plan, settledPreparation);
  } else {
    text = generateTrimmed(kind, promptBuilder_(kind, preparedText(transcript, settledPreparation)));
  }
  if (text.empty()) {
    throw TessaryError::unsupported("ContentActionPipeline: engine produced no output for " + kindWord +
                                    " \u2014 is a model available?");
  }

  if (!stillSameLibrary()) throw LibraryErased();

  const std::string path = store_->writeDerived(kind, documentID, lang, text);

  if (!stillSameLibrary()) {
    if (path.empty()) throw LibraryErased();
    try {
      store_->removeDerived(path);
    } catch (...) {
      throw GeneratedContentLeftBehind(path, LibraryErased().what(),
                                       plainDescription(std::current_exception()));
    }
    throw LibraryErased();
  }

  Output output{
      OutputID(std::string("out_") + newUUIDText(LetterCase::lower)),
      documentID,
      kind,
      path.empty() ? std::nullopt : std::optional<std::string>(path),
      lang,
      engine_,
      clock_(),
      mode,
      std::nullopt,
      recipe,
      source.snapshot ? std::optional<std::int64_t>(source.snapshot->transcriptRevision) : std::nullopt};
  try {
    store_->recordOutput(output, source.snapshot);
  } catch (...) {
    const std::exception_ptr recordFailure = std::current_exception();
    if (!output.path) throw;
    try {
      store_->removeDerived(*output.path);
    } catch (...) {
      throw GeneratedContentLeftBehind(*output.path, plainDescription(recordFailure),
                                       plainDescription(std::current_exception()));
    }
    std::rethrow_exception(recordFailure);
  }
  return Produced{std::move(output), std::move(text)};
}

Output ContentActionPipeline::summarize(const DocumentID& documentID, const std::string& category,
                                        const std::optional<std::string>& preparation) const {
  return produce(documentID, OutputKind::summary(category), std::nullopt, preparation, std::nullopt,
                 std::nullopt)
      .output;
}

Output ContentActionPipeline::translate(const DocumentID& documentID, const Language& to) const {
  return produce(documentID, OutputKind::translation(to), to, std::nullopt, std::nullopt, std::nullopt)
      .output;
}

Output ContentActionPipeline::create(const DocumentID& documentID, const std::string& type) const {
  return produce(documentID, OutputKind::create(type), std::nullopt, std::nullopt, std::nullopt, std::nullopt)
      .output;
}

}  // namespace tessary
