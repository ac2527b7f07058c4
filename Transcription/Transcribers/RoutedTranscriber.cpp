#include "Transcription/Transcribers/RoutedTranscriber.h"

#include <algorithm>
#include <utility>

#include "Transcription/Transcribers/SpeechRouting.h"

namespace tessary {

RoutedTranscriber::RoutedTranscriber(std::int64_t chunkMs, std::shared_ptr<UnifiedModel> unifiedModel,
                                     std::shared_ptr<NemotronModel> nemotronModel)
    : chunkMs_(chunkMs),
      nemotron_(chunkMs, std::move(nemotronModel)),
      unifiedModel_(std::move(unifiedModel)) {}

bool RoutedTranscriber::prewarm(std::string_view languageCode) {
  if (auto transcriber = unified(languageCode)) return transcriber->prewarm();
  return nemotron_.prewarm(languageCode);
}

PartialSegmentStream RoutedTranscriber::transcribeStream(ChunkStream chunks, std::string_view languageCode) {
  if (auto transcriber = unified(languageCode)) return transcriber->transcribeStream(std::move(chunks));
  return nemotron_.transcribeStream(std::move(chunks), std::string(languageCode));
}

PartialSegmentStream RoutedTranscriber::transcribeStream(ChunkStream chunks) {
  return transcribeStream(std::move(chunks), "auto");
}

std::vector<Segment> RoutedTranscriber::transcribeBatch(const PCMBuffer& buffer, const DocumentID& documentID,
                                                        const std::optional<LanguageHint>& lang) {
  if (const auto language = SpeechRouting::choiceFor(lang).unifiedLanguage()) {
    return UnifiedTranscriber(*language, unifiedModel_).transcribeBatch(buffer, documentID, lang);
  }
  return nemotron_.transcribeBatch(buffer, documentID, lang);
}

std::optional<UnifiedTranscriber> RoutedTranscriber::unified(std::string_view languageCode) const {
  if (const auto language = SpeechRouting::choiceForLanguageCode(languageCode).unifiedLanguage()) {
    return UnifiedTranscriber(*language, unifiedModel_);
  }
  return std::nullopt;
}

}  // namespace tessary
