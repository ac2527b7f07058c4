#include "Pipelines/Recording/ImportPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "Core/Runtime/Cancellation.h"
#include "Core/Text/Text.h"

namespace tessary {

struct ImportPipeline::Reading {
  std::vector<float> window;  // samples not yet transcribed
  std::size_t offset = 0;     // the window's start position in the file
  std::size_t samplesRead = 0;
  std::vector<Segment> segments;
  std::int64_t nextIndex = 0;
};

namespace {

std::string timePrefix(const std::optional<double>& start) {
  if (!start || !std::isfinite(*start) || *start < 0 ||
      *start >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
    return {};
  }
  const auto seconds = static_cast<std::int64_t>(*start);
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, "[%02lld:%02lld] ", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return prefix;
}

}  // namespace

ImportPipeline::ImportPipeline(std::shared_ptr<AudioDecoding> decoder,
                               std::shared_ptr<SpeechTranscribing> transcriber,
                               std::shared_ptr<DocumentStore> store, std::function<Date()> clock)
    : decoder_(std::move(decoder)),
      transcriber_(std::move(transcriber)),
      store_(std::move(store)),
      clock_(std::move(clock)) {}

std::size_t ImportPipeline::quietestCut(std::span<const float> window, std::size_t target, std::size_t span) {
  // A window of exactly the target length is searched too: with whole-second
  // blocks that is the usual case, and cutting it whole would split a word.
  if (target > window.size()) return window.size();
  const std::size_t start = std::max(target > span ? target - span : 0, kShortestCut);
  if (start + kQuietFrame >= target) return target;
  std::size_t best = target - kQuietFrame;
  float bestEnergy = std::numeric_limits<float>::infinity();
  for (std::size_t frame = start; frame + kQuietFrame <= target; frame += kQuietFrame) {
    float energy = 0;
    for (std::size_t i = frame; i < frame + kQuietFrame; ++i) energy += window[i] * window[i];
    if (energy < bestEnergy) {
      bestEnergy = energy;
      best = frame;
    }
  }
  return best + kQuietFrame / 2;
}

std::string ImportPipeline::importedTranscriptMarkdown(const std::string& title,
                                                       const std::vector<Segment>& segments) {
  std::string body = "# " + title + "\n\n";
  for (const Segment& segment : segments) {
    const std::string text = text::trimmingWhitespaceAndNewlines(segment.text);
    if (text.empty()) continue;
    body += "\n\n" + timePrefix(segment.tsStart);
    if (segment.speaker) body += "**" + *segment.speaker + ":** ";
    body += text;
  }
  return body + "\n";
}

Document ImportPipeline::makeDocument(const DocumentID& id, const std::filesystem::path& url,
                                      const std::optional<Language>& lang,
                                      std::optional<double> duration) const {
  const Date now = clock_();
  std::vector<Language> languages;
  if (lang) languages.push_back(*lang);
  return Document{id,
                  DocumentKind::importedFile,
                  CaptureSource::importFile,
                  url.stem().string(),
                  std::move(languages),
                  duration,
                  now,
                  now,
                  "",
                  url.filename().string(),
                  std::nullopt,
                  std::nullopt};
}

void ImportPipeline::transcribeWindow(Reading& reading, const DocumentID& documentID,
                                      const std::optional<Language>& lang, bool final) const {
  if (reading.window.empty()) return;
  const std::size_t cut =
      final ? reading.window.size() : quietestCut(reading.window, kWindowSamples, kCutSearchSpan);
  PCMBuffer piece{
      std::vector<float>(reading.window.begin(), reading.window.begin() + static_cast<std::ptrdiff_t>(cut)),
      AudioFormat::pcm16kMono()};
  reading.window.erase(reading.window.begin(), reading.window.begin() + static_cast<std::ptrdiff_t>(cut));
  const double pieceStart = static_cast<double>(reading.offset) / static_cast<double>(kSampleRate);
  reading.offset += cut;
  if (piece.samples.size() < kShortestPiece) return;

  checkCancellation();
  for (Segment& segment : transcriber_->transcribeBatch(piece, documentID, lang)) {
    std::string text = text::trimmingWhitespaceAndNewlines(segment.text);
    if (text.empty()) continue;
    segment.idx = reading.nextIndex++;
    segment.text = std::move(text);
    segment.tsStart = pieceStart + segment.tsStart.value_or(0);
    if (segment.tsEnd) *segment.tsEnd += pieceStart;
    if (segment.words) {
      for (Word& word : *segment.words) {
        word.start += pieceStart;
        word.end += pieceStart;
      }
    }
    reading.segments.push_back(std::move(segment));
  }
}

void ImportPipeline::readBlocks(AudioBlockReading& reader, Reading& reading, const DocumentID& documentID,
                                const std::optional<Language>& lang, const Progress& progress) const {
  const double expected = std::max(reader.sourceDuration() * static_cast<double>(kSampleRate), 1.0);
  reading.window.reserve(kWindowCapacity);
  for (;;) {
    checkCancellation();
    std::optional<PCMChunk> block = reader.next();
    if (!block) {
      transcribeWindow(reading, documentID, lang, true);
      return;
    }
    reading.window.insert(reading.window.end(), block->samples.begin(), block->samples.end());
    reading.samplesRead += block->samples.size();
    progress(std::min(0.02 + 0.86 * static_cast<double>(reading.samplesRead) / expected, 0.88));
    if (reading.window.size() >= kWindowSamples) transcribeWindow(reading, documentID, lang, false);
  }
}

DocumentID ImportPipeline::run(const std::filesystem::path& url, const VocabularySnapshot& vocab,
                               const std::optional<Language>& lang,
                               const std::optional<std::filesystem::path>& replayTo,
                               const Progress& progress) const {
  progress(0);
  auto* blockDecoder = dynamic_cast<AudioBlockDecoding*>(decoder_.get());
  if (!blockDecoder) {
    const PCMBuffer buffer = decoder_->decodeFile(url);
    progress(0.3);
    const DocumentID id = DocumentID::make();
    const Document document = makeDocument(
        id, url, lang, buffer.samples.empty() ? std::nullopt : std::optional<double>(buffer.duration()));
    const std::vector<Segment> segments = vocab.apply(transcriber_->transcribeBatch(buffer, id, lang));
    progress(0.9);
    checkCancellation();
    store_->writeTranscript(document, importedTranscriptMarkdown(document.title, segments), segments);
    progress(1);
    return id;
  }

  const std::unique_ptr<AudioBlockReading> reader =
      blockDecoder->blockReader(url, kSecondsPerBlock, replayTo);
  const DocumentID id = DocumentID::make();
  try {
    Reading reading;
    readBlocks(*reader, reading, id, lang, progress);
    const std::vector<Segment> segments = vocab.apply(reading.segments);
    progress(0.9);
    checkCancellation();
    const std::optional<double> duration =
        reading.samplesRead == 0 ? std::nullopt
                                 : std::optional<double>(static_cast<double>(reading.samplesRead) /
                                                         static_cast<double>(kSampleRate));
    const Document document = makeDocument(id, url, lang, duration);
    store_->writeTranscript(document, importedTranscriptMarkdown(document.title, segments), segments);
  } catch (...) {
    reader->abortReplay();
    throw;
  }
  try {
    reader->finishReplay();
  } catch (...) {
    // The transcript is stored; only the replay copy is lost.
    reader->abortReplay();
  }
  progress(1);
  return id;
}

std::vector<Segment> ImportPipeline::transcribeExisting(const std::filesystem::path& url,
                                                        const DocumentID& into,
                                                        const VocabularySnapshot& vocab,
                                                        const std::optional<Language>& lang,
                                                        const Progress& progress) const {
  progress(0);
  auto* blockDecoder = dynamic_cast<AudioBlockDecoding*>(decoder_.get());
  if (!blockDecoder) {
    const PCMBuffer buffer = decoder_->decodeFile(url);
    if (buffer.samples.empty()) throw BoundedError::noAudio();
    std::vector<Segment> segments = vocab.apply(transcriber_->transcribeBatch(buffer, into, lang));
    progress(1);
    return segments;
  }

  const std::unique_ptr<AudioBlockReading> reader =
      blockDecoder->blockReader(url, kSecondsPerBlock, std::nullopt);
  Reading reading;
  readBlocks(*reader, reading, into, lang, progress);
  if (reading.samplesRead == 0) throw BoundedError::noAudio();
  std::vector<Segment> segments = vocab.apply(reading.segments);
  progress(1);
  return segments;
}

}  // namespace tessary
