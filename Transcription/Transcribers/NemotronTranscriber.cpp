#include "Transcription/Transcribers/NemotronTranscriber.h"

#include <algorithm>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Transcription/Transcribers/HeldLease.h"
#include "Transcription/Transcribers/SegmentBuilders.h"
#include "Transcription/Transcribers/SpeechModelDownload.h"
#include "Transcription/Transcribers/SpeechRouting.h"
#include "Transcription/Transcribers/TranscriptionStream.h"

namespace tessary {

namespace fs = std::filesystem;

namespace {

// Batch audio reaches the recogniser in windows of at most 30 s.
constexpr std::size_t kBatchWindowSamples = 480000;

std::optional<std::string> recognizerLanguage(const std::string& code) {
  if (code == "auto") return std::nullopt;
  return code;
}

std::exception_ptr streamingFailure(std::exception_ptr error) {
  if (isCancellationError(error)) return std::make_exception_ptr(TessaryError::cancelled());
  try {
    std::rethrow_exception(error);
  } catch (const SpeechModelUnavailable&) {
    return error;
  } catch (...) {
    return std::make_exception_ptr(
        TessaryError::unsupported("Nemotron streaming failed: " + errorDescription(error)));
  }
}

// Removes a stream's partial callback on every way out, so the shared
// recogniser never calls into a finished stream.
struct PartialCallbackScope {
  speechkit::MultilingualStreamingRecognizer& recognizer;
  ~PartialCallbackScope() { recognizer.setPartialCallback({}); }
};

}  // namespace

NemotronModel::NemotronModel(std::shared_ptr<speechkit::SpeechToolkit> toolkit,
                             std::shared_ptr<ResourceScheduler> scheduler)
    : toolkit_(std::move(toolkit)), scheduler_(std::move(scheduler)) {}

const std::shared_ptr<NemotronModel>& NemotronModel::shared() {
  static const auto* instance = new std::shared_ptr<NemotronModel>(std::make_shared<NemotronModel>(
      speechkit::SpeechToolkit::shared(), ResourceScheduler::shared().shared_from_this()));
  return *instance;
}

std::shared_ptr<speechkit::MultilingualStreamingRecognizer> NemotronModel::cached(
    const fs::path& folder) const {
  std::lock_guard lock(mutex_);
  const auto found = managers_.find(folder.string());
  return found == managers_.end() ? nullptr : found->second;
}

std::shared_ptr<speechkit::MultilingualStreamingRecognizer> NemotronModel::manager(
    std::string_view languageCode, std::int64_t chunkMs) {
  const NemotronVariant variant(languageCode, chunkMs);
  const fs::path key = SpeechModelAssets::variantDirectory(variant, toolkit_->defaultModelsRoot());
  if (auto found = cached(key)) return found;
  SpeechModelAssets::ensureInstalled(variant, languageCode, *toolkit_);
  const fs::path folder =
      toolkit_->downloadMultilingualVariant(languageCode, chunkMs, std::nullopt, true, nullptr);
  if (auto found = cached(folder)) return found;
  return scheduler_->withLease(ResourcePhase::capture,
                               [&](const ResourceScheduler::Lease&) { return load(folder); });
}

std::shared_ptr<speechkit::MultilingualStreamingRecognizer> NemotronModel::load(const fs::path& folder) {
  if (auto found = cached(folder)) return found;
  std::shared_ptr<speechkit::MultilingualStreamingRecognizer> recognizer =
      toolkit_->makeMultilingualStreamingRecognizer();
  recognizer->loadModels(folder);
  {
    std::lock_guard lock(mutex_);
    managers_[folder.string()] = recognizer;
  }
  scheduler_->noteLoaded(ResourceRole::asr);
  return recognizer;
}

void NemotronModel::unload() {
  std::lock_guard lock(mutex_);
  managers_.clear();
}

namespace NemotronResources {

void unload() {
  NemotronModel::shared()->unload();
}

}  // namespace NemotronResources

NemotronTranscriber::NemotronTranscriber(std::int64_t chunkMs, std::shared_ptr<NemotronModel> model)
    : chunkMs_(chunkMs), model_(std::move(model)) {}

bool NemotronTranscriber::prewarm(std::string_view languageCode) {
  try {
    model_->manager(languageCode, std::min(chunkMs_, kNemotronStreamingChunkCapMs));
    return true;
  } catch (...) {
    return false;
  }
}

NemotronVariant NemotronTranscriber::streamVariant(std::string_view languageCode) const {
  return NemotronVariant(languageCode, std::min(chunkMs_, kNemotronStreamingChunkCapMs));
}

NemotronVariant NemotronTranscriber::batchVariant(const std::optional<LanguageHint>& lang) const {
  return NemotronVariant(SpeechRouting::localeCode(lang ? lang->language : std::nullopt), chunkMs_);
}

std::vector<Segment> NemotronTranscriber::transcribeBatch(const PCMBuffer& buffer,
                                                          const DocumentID& documentID,
                                                          const std::optional<LanguageHint>& lang) {
  refuseShortBuffer(buffer);
  const std::string code = SpeechRouting::localeCode(lang ? lang->language : std::nullopt);
  HeldLease held(model_->scheduler(), ResourcePhase::capture);
  return ResourceScheduler::withOwnership(held.lease(), [&] {
    const auto recognizer = model_->manager(code, chunkMs_);
    // Every transcription of the variant shares this recogniser: one at a time.
    const speechkit::ExclusiveUse use = recognizer->useGate()->acquire();
    recognizer->reset();
    recognizer->setLanguage(recognizerLanguage(code));
    const std::span<const float> samples(buffer.samples);
    for (std::size_t start = 0; start < samples.size(); start += kBatchWindowSamples) {
      recognizer->process(samples.subspan(start, std::min(kBatchWindowSamples, samples.size() - start)));
    }
    const speechkit::TimedTranscript transcript = recognizer->finishWithTokenTimings();
    recognizer->reset();

    const std::string cleaned = cleanTranscript(transcript.text);
    std::vector<TimedWord> words;
    for (const auto& word : speechkit::wordTimings(transcript.tokenTimings)) {
      words.push_back({word.word, word.start, word.end});
    }
    auto segments = segmentsFromWords(words, documentID);
    if (segments.empty()) {
      const std::string texts[] = {cleaned};
      segments = segmentsFromTexts(texts, documentID, buffer.duration());
    }
    return segments;
  });
}

PartialSegmentStream NemotronTranscriber::transcribeStream(ChunkStream chunks) {
  return transcribeStream(std::move(chunks), "auto");
}

PartialSegmentStream NemotronTranscriber::transcribeStream(ChunkStream chunks, std::string languageCode) {
  const std::int64_t chunkMs = std::min(chunkMs_, kNemotronStreamingChunkCapMs);
  auto work = [model = model_, chunks, code = std::move(languageCode),
               chunkMs](const PartialSegmentStream& output) {
    HeldLease held(model->scheduler(), ResourcePhase::capture);
    const auto recognizer =
        ResourceScheduler::withOwnership(held.lease(), [&] { return model->manager(code, chunkMs); });
    const speechkit::ExclusiveUse use = recognizer->useGate()->acquire();
    recognizer->reset();
    recognizer->setLanguage(recognizerLanguage(code));
    PartialCallbackScope callbackScope{*recognizer};
    recognizer->setPartialCallback([output](const std::string& partial) {
      std::string text = cleanTranscript(partial);
      if (!text.empty()) output->send(PartialSegment{std::move(text), false, std::nullopt, std::nullopt});
    });
    while (auto chunk = chunks->next()) recognizer->process(chunk->samples);
    output->send(PartialSegment{cleanTranscript(recognizer->finish()), true, std::nullopt, std::nullopt});
    recognizer->reset();
  };
  return startTranscriptionStream(std::move(work), streamingFailure);
}

}  // namespace tessary
