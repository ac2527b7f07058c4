// Splitting speakers apart: a meeting's remote channel into one label per
// remote voice beside the user's own lines, and a recording into one line
// per speaker turn, each turn transcribed again on its own.
#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <unordered_set>

#include "App/DiarizationComposition/SpeakerOperationWrapper.h"
#include "App/DiarizationComposition/SpeakerOperations.h"
#include "Core/Text/Text.h"
#include "Diarization/Service/DiarizationService.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary {

namespace {

double startKey(const Segment& segment) {
  const double start = segment.tsStart.value_or(0);
  return std::isnan(start) ? 0 : start;
}

// Sorted by start (untimed lines at 0, equal starts in their order), idx renumbered.
void orderByStart(std::vector<Segment>& segments) {
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return startKey(a) < startKey(b); });
  for (std::size_t i = 0; i < segments.size(); ++i) segments[i].idx = static_cast<std::int64_t>(i);
}

LanguageHint languageHint(const std::string& language) {
  return LanguageHint{Language(language)};
}

}  // namespace

// MARK: Meetings

DiarizationOutcome SpeakerOperations::splitMeetingSpeakers(const DocumentID& documentID,
                                                           std::optional<int> speakers) {
  const auto others = savedAudio(documentID, ChunkSource::others);
  if (!others) return DiarizationOutcome::failed(SpeakerCorrectionFailure::othersChannelUnavailable());
  std::vector<float> samples;
  try {
    samples = decode(*others).samples;
  } catch (const std::exception&) {
    return DiarizationOutcome::failed(
        SpeakerCorrectionFailure::audioUnavailable(SpeakerCorrectionFailure::kOthersChannelUndecodable));
  }
  if (samples.empty()) {
    return DiarizationOutcome::failed(
        SpeakerCorrectionFailure::audioUnavailable(SpeakerCorrectionFailure::kOthersChannelEmpty));
  }
  // Transcribing without the user's terms would lose them.
  const auto vocabulary = currentVocabulary();
  if (!vocabulary->isAvailable())
    return DiarizationOutcome::failed(SpeakerCorrectionFailure::vocabularyUnreadable());
  const std::string language = dictationLanguage();

  const std::function<DiarizationOutcome()> body = [&] {
    return splitOthersChannel(samples, documentID, language, *vocabulary, speakers);
  };
  if (!services_.operations) return body();
  return speakers::withSpeakersOperationForDiarization(*services_.operations, documentID, kSplittingMeeting,
                                                       body);
}

DiarizationOutcome SpeakerOperations::splitOthersChannel(const std::vector<float>& samples,
                                                         const DocumentID& documentID,
                                                         const std::string& language,
                                                         const speakers::VocabularyRules& vocabulary,
                                                         std::optional<int> pinned) {
  OthersSplit split = othersSpeakerSegments(samples, documentID, language, vocabulary, pinned);
  if (std::holds_alternative<NothingToSplit>(split)) {
    return DiarizationOutcome::noChange(
        "Only one other voice is in this meeting, so there is nothing to split.");
  }
  if (auto* failure = std::get_if<SpeakerCorrectionFailure>(&split))
    return DiarizationOutcome::failed(*failure);
  return commitOthersSegments(documentID, std::move(std::get<std::vector<Segment>>(split)), pinned);
}

OthersSplit SpeakerOperations::othersSpeakerSegments(const std::vector<float>& samples,
                                                     const DocumentID& documentID,
                                                     const std::string& language,
                                                     const speakers::VocabularyRules& vocabulary,
                                                     std::optional<int> pinned) {
  if (samples.size() < kMinimumSamples) return NothingToSplit{};
  // The user is one of the meeting's speakers, so the remote channel holds one fewer.
  const std::optional<int> hint = pinned ? std::optional<int>(std::max(*pinned - 1, 1)) : std::nullopt;
  const PCMBuffer buffer{samples, AudioFormat::pcm16kMono()};

  std::vector<Segment> segments;
  try {
    segments = services_.transcriber->transcribeBatch(buffer, documentID, languageHint(language));
  } catch (const std::exception& error) {
    return SpeakerCorrectionFailure::diarizerFailed(error.what());
  }
  segments = vocabulary.apply(segments);
  if (segments.empty()) return NothingToSplit{};

  std::vector<Segment> assigned;
  try {
    assigned = diarization().assign(segments, buffer, hint);
  } catch (const std::exception& error) {
    return SpeakerCorrectionFailure::diarizerFailed(error.what());
  }
  if (DiarizationService::speakerCount(assigned) <= 1) return NothingToSplit{};
  return assigned;
}

DiarizationOutcome SpeakerOperations::commitOthersSegments(const DocumentID& documentID,
                                                           std::vector<Segment> segments,
                                                           std::optional<int> pinned) {
  auto loaded = loadForOperation(documentID);
  if (auto* failure = std::get_if<SpeakerCorrectionFailure>(&loaded))
    return DiarizationOutcome::failed(*failure);
  const LoadedTranscript& transcript = std::get<LoadedTranscript>(loaded);

  std::vector<Segment> combined;
  for (const Segment& line : transcript.segments) {
    if (line.speaker != kOthersLabel) combined.push_back(line);
  }
  std::unordered_set<std::string> keptIDs;
  for (const Segment& line : combined) keptIDs.insert(line.id.rawValue());

  const int remoteVoices = DiarizationService::speakerCount(segments);
  combined.insert(combined.end(), std::make_move_iterator(segments.begin()),
                  std::make_move_iterator(segments.end()));
  orderByStart(combined);

  for (const Segment& line : combined) keptIDs.erase(line.id.rawValue());
  if (!keptIDs.empty()) {
    return DiarizationOutcome::failed(
        SpeakerCorrectionFailure::transcriptUnreadable(SpeakerCorrectionFailure::kWouldDropTranscript));
  }

  if (auto refusal = replaceSpeakerTranscript(combined, documentID, transcript.snapshot)) {
    return DiarizationOutcome::failed(*refusal);
  }
  return DiarizationOutcome::committed(remoteVoices, pinned);
}

// MARK: Recordings

DiarizationOutcome SpeakerOperations::splitRecordingBySpeaker(const DocumentID& documentID,
                                                              const PCMBuffer& pcm,
                                                              std::optional<int> requested,
                                                              const LoadedTranscript& loaded) {
  const std::vector<float>& samples = pcm.samples;
  if (samples.size() < kMinimumSamples) {
    return DiarizationOutcome::noChange("This recording is too short to split by speaker.");
  }

  std::vector<SpeakerTurn> turns;
  try {
    turns = diarization().turns(pcm, requested);
  } catch (const std::exception& error) {
    return DiarizationOutcome::failed(SpeakerCorrectionFailure::diarizerFailed(error.what()));
  }
  std::set<std::string> labels;
  for (const SpeakerTurn& turn : turns) labels.insert(turn.speaker);
  if (labels.size() < 2) return DiarizationOutcome::noChange("Only one voice was found in this recording.");

  const std::string language = dictationLanguage();
  const auto vocabulary = currentVocabulary();
  if (!vocabulary->isAvailable())
    return DiarizationOutcome::failed(SpeakerCorrectionFailure::vocabularyUnreadable());

  std::vector<Segment> lines;
  for (const SpeakerTurn& turn : turns) {
    if (!std::isfinite(turn.start) || !std::isfinite(turn.end)) continue;
    const double first = std::max(0.0, std::trunc(turn.start * kSampleRate));
    const double last = std::min(static_cast<double>(samples.size()), std::trunc(turn.end * kSampleRate));
    if (!(last - first >= static_cast<double>(kMinimumTurnSamples))) continue;
    const auto lo = static_cast<std::size_t>(first);
    const auto hi = static_cast<std::size_t>(last);

    const PCMBuffer slice{std::vector<float>(samples.begin() + lo, samples.begin() + hi),
                          AudioFormat::pcm16kMono()};
    std::vector<Segment> pieces;
    try {
      pieces = services_.transcriber->transcribeBatch(slice, documentID, languageHint(language));
    } catch (const std::exception& error) {
      return DiarizationOutcome::failed(SpeakerCorrectionFailure::transcriptionFailed(error.what()));
    }
    std::string joined;
    for (const Segment& piece : vocabulary->apply(pieces)) {
      if (!joined.empty()) joined += ' ';
      joined += piece.text;
    }
    joined = text::trimmingWhitespaceAndNewlines(joined);
    if (joined.empty()) continue;
    lines.push_back(Segment{SegmentID::make(), documentID, 0, SegmentSource::transcript, turn.speaker,
                            turn.start, turn.end, std::move(joined), std::nullopt});
  }
  if (lines.size() < 2) {
    return DiarizationOutcome::noChange("This recording couldn’t be split into separate speakers.");
  }

  std::vector<Segment> written = numberSpeakers(std::move(lines));
  const int newSpeakers = DiarizationService::speakerCount(written);
  // Only spoken lines are replaced: the user's notes stay where they were in time.
  int keptLines = 0;
  for (const Segment& line : loaded.segments) {
    if (line.source == SegmentSource::transcript) continue;
    written.push_back(line);
    ++keptLines;
  }
  if (keptLines > 0) orderByStart(written);

  if (auto refusal = replaceSpeakerTranscript(written, documentID, loaded.snapshot)) {
    return DiarizationOutcome::failed(*refusal);
  }
  return DiarizationOutcome::committed(storedSpeakerCount(documentID, newSpeakers), requested, keptLines);
}

}  // namespace tessary
