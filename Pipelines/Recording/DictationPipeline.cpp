#include "Pipelines/Recording/DictationPipeline.h"

#include <utility>

#include "Core/Text/Text.h"
#include "Pipelines/Ports/Streams.h"

namespace tessary {

DictationPipeline::DictationPipeline(std::shared_ptr<AudioCapturing> capture,
                                     std::shared_ptr<SpeechTranscribing> transcriber,
                                     std::shared_ptr<const TextGenerating> textEngine)
    : capture_(std::move(capture)),
      transcriber_(std::move(transcriber)),
      textEngine_(std::move(textEngine)) {}

std::string DictationPipeline::run(const VocabularySnapshot& vocabulary) const {
  const PCMBuffer utterance = capture_->captureUtterance();
  // Labels the segments only; nothing is stored under it.
  const DocumentID documentID = DocumentID::make();
  const std::vector<Segment> segments =
      vocabulary.apply(transcriber_->transcribeBatch(utterance, documentID, std::nullopt));

  std::string joined;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += segments[i].text;
  }
  const std::string raw = text::trimmingWhitespaceAndNewlines(joined);
  if (raw.empty()) return raw;

  const std::string cleaned =
      text::trimmingWhitespaceAndNewlines(concatenatedPieces(textEngine_->generate(raw)));
  return cleaned.empty() ? raw : cleaned;
}

}  // namespace tessary
