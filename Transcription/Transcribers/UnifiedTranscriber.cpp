#include "Transcription/Transcribers/UnifiedTranscriber.h"

#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Transcription/Transcribers/HeldLease.h"
#include "Transcription/Transcribers/SegmentBuilders.h"
#include "Transcription/Transcribers/SpeechModelDownload.h"
#include "Transcription/Transcribers/SpeechRouting.h"
#include "Transcription/Transcribers/TranscriptionStream.h"

namespace tessary {

namespace {

std::vector<TimedWord> timedWords(const std::vector<speechkit::TokenTiming>& tokens) {
  std::vector<TimedWord> words;
  for (const speechkit::WordTiming& word : speechkit::wordTimings(tokens)) {
    words.push_back({word.word, word.start, word.end});
  }
  return words;
}

std::exception_ptr streamingFailure(std::exception_ptr error) {
  if (isCancellationError(error)) return std::make_exception_ptr(TessaryError::cancelled());
  try {
    std::rethrow_exception(error);
  } catch (const UnifiedSpeechUnavailable&) {
    return error;
  } catch (...) {
    return std::make_exception_ptr(
        TessaryError::unsupported("Unified streaming failed: " + errorDescription(error)));
  }
}

}  // namespace

UnifiedTranscriber::UnifiedTranscriber(UnifiedLanguage language, std::shared_ptr<UnifiedModel> model)
    : language_(language), model_(std::move(model)) {}

bool UnifiedTranscriber::prewarm() {
  if (!model_->readiness(language_).isReady()) return false;
  try {
    model_->liveRecognizer(language_);
    model_->offlineRecognizer(language_);
    return true;
  } catch (...) {
    return false;
  }
}

PartialSegmentStream UnifiedTranscriber::transcribeStream(ChunkStream chunks) {
  auto work = [model = model_, language = language_, chunks](const PartialSegmentStream& output) {
    HeldLease held(model->scheduler(), ResourcePhase::capture);
    const auto recognizer =
        ResourceScheduler::withOwnership(held.lease(), [&] { return model->liveRecognizer(language); });
    // Every user of the language shares this recogniser: one stream at a time.
    const speechkit::ExclusiveUse use = recognizer->useGate()->acquire();
    recognizer->reset();
    std::string lastText;
    while (auto chunk = chunks->next()) {
      const auto buffer = monoPCMBuffer(chunk->samples);
      if (!buffer) continue;
      recognizer->append(*buffer);
      recognizer->processBufferedAudio();
      std::string text = text::trimmingWhitespaceAndNewlines(recognizer->partialTranscript());
      if (!text.empty() && text != lastText) {
        lastText = text;
        output->send(PartialSegment{std::move(text), false, std::nullopt, std::nullopt});
      }
    }
    output->send(PartialSegment{text::trimmingWhitespaceAndNewlines(recognizer->finish()), true, std::nullopt,
                                std::nullopt});
    recognizer->reset();
  };
  return startTranscriptionStream(std::move(work), streamingFailure);
}

std::vector<Segment> UnifiedTranscriber::transcribeBatch(const PCMBuffer& buffer,
                                                         const DocumentID& documentID,
                                                         const std::optional<LanguageHint>& lang) {
  refuseShortBuffer(buffer);
  HeldLease held(model_->scheduler(), ResourcePhase::capture);
  const UnifiedLanguage language = SpeechRouting::choiceFor(lang).unifiedLanguage().value_or(language_);
  return ResourceScheduler::withOwnership(held.lease(), [&] {
    const auto recognizer = model_->offlineRecognizer(language);
    const speechkit::ExclusiveUse use = recognizer->useGate()->acquire();
    const speechkit::TimedTranscript transcript = recognizer->transcribeWithTimings(buffer.samples);
    const std::vector<TimedWord> words = timedWords(transcript.tokenTimings);
    auto segments = segmentsFromWords(words, documentID);
    if (segments.empty()) {
      const std::string texts[] = {transcript.text};
      segments = segmentsFromTexts(texts, documentID, buffer.duration());
    }
    return segments;
  });
}

std::vector<TimedWord> UnifiedTranscriber::rehear(std::span<const float> samples) {
  const auto recognizer = model_->offlineRecognizer(language_);
  const speechkit::ExclusiveUse use = recognizer->useGate()->acquire();
  const speechkit::TimedTranscript transcript = recognizer->transcribeWithTimings(samples);
  std::vector<TimedWord> words;
  for (TimedWord& word : timedWords(transcript.tokenTimings)) {
    word.text = text::trimmingWhitespace(word.text);
    if (!word.text.empty()) words.push_back(std::move(word));
  }
  return words;
}

}  // namespace tessary
