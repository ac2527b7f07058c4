#include "App/LiveMeeting/Recovery/MeetingRecovery.h"

#include "App/LiveMeeting/Stores/MeetingContext.h"
#include "Capture/Decoding/AudioBlockReader.h"
#include "Core/Log/Log.h"
#include "Core/Runtime/Cancellation.h"

namespace tessary::live::MeetingRecovery {
namespace {

constexpr std::size_t kWindowSamples = 480000;
constexpr double kSampleRate = 16000.0;

constexpr const char* kCancelled = "The rebuild was cancelled before it finished, so the existing transcript is unchanged.";
constexpr const char* kTranscriptionFailed =
    "Transcription failed \u2014 the recording and the existing transcript are unchanged, so this can be retried.";
constexpr const char* kUnreadableRecording = "The saved recording could not be read.";

bool isCancellation(const std::exception& error) {
  auto tessary = dynamic_cast<const TessaryError*>(&error);
  return tessary && tessary->isCancelled();
}

ReplaceOutcome blocked(std::string sentence) { return {ReplaceOutcome::Kind::blocked, 0, std::move(sentence)}; }

Result endedWith(const ReplaceOutcome& outcome) {
  Result result;
  if (outcome.kind == ReplaceOutcome::Kind::blocked) result.blocked = outcome.sentence;
  if (outcome.kind == ReplaceOutcome::Kind::nothingToDo) result.nothingToDo = outcome.sentence;
  return result;
}

std::vector<std::string> attendeesOf(const std::optional<MeetingContext>& context) {
  return context ? context->attendees : std::vector<std::string>{};
}

std::optional<std::string> preparationOf(const std::optional<MeetingContext>& context) {
  if (!context) return std::nullopt;
  return context->preparationText();
}

}  // namespace

ReplaceOutcome replaceTranscript(const Services& services, const std::string& documentID, bool replacing,
                                 const std::function<std::vector<Segment>()>& transcribe) {
  const DocumentID document(documentID);
  std::optional<SourceSnapshot> snapshot;
  std::vector<Segment> existing;
  try {
    snapshot = services.index->snapshot(document);
    existing = services.index->segments(document);
  } catch (const IndexDatabase::StaleWrite& stale) {
    return blocked(stale.text());
  } catch (const std::exception& error) {
    if (isCancellation(error)) return blocked(kCancelled);
    return blocked("This meeting\u2019s transcript couldn\u2019t be read, so nothing was changed.");
  }
  if (!existing.empty() && !replacing) {
    return blocked(
        "This meeting already has a transcript, and rebuilding replaces it \u2014 so nothing was changed. Confirm "
        "the rebuild to go ahead.");
  }
  std::vector<Segment> fresh;
  try {
    fresh = transcribe();
  } catch (const RebuildFailure& failure) {
    return blocked(failure.message());
  } catch (const std::exception& error) {
    if (isCancellation(error)) return blocked(kCancelled);
    return blocked(kTranscriptionFailed);
  }
  if (isCancelled()) return blocked(kCancelled);
  if (fresh.empty()) {
    return {ReplaceOutcome::Kind::nothingToDo, 0,
            "The recording was transcribed, but there is no speech in it. The existing transcript is unchanged."};
  }
  try {
    services.index->replaceSegments(document, fresh, snapshot);
  } catch (const IndexDatabase::StaleWrite& stale) {
    return blocked(stale.text());
  } catch (const std::exception& error) {
    log::line("Tessary: recover-meeting could not persist " + std::to_string(fresh.size()) +
              " segments: " + std::string(error.what()));
    return blocked("The rebuilt transcript could not be saved \u2014 your existing transcript is unchanged, so this "
                   "can be retried.");
  }
  return {ReplaceOutcome::Kind::replaced, static_cast<int>(fresh.size()), {}};
}

std::vector<Segment> transcribeRecording(const Services& services, const std::filesystem::path& url,
                                         const std::string& documentID, const VocabularySnapshot& vocabulary,
                                         const std::function<void(const std::string&)>& progress) {
  std::unique_ptr<AudioBlockReader> reader;
  try {
    reader = std::make_unique<AudioBlockReader>(url, 1.0);
  } catch (...) {
    throw RebuildFailure(kUnreadableRecording);
  }
  if (progress) progress("Transcribing on-device\u2026");
  const LanguageHint hint{Language(services.dictationLanguage())};
  const DocumentID document(documentID);
  std::vector<Segment> lines;
  std::vector<float> window;
  window.reserve(kWindowSamples);
  std::size_t windowStart = 0;

  auto transcribeWindow = [&] {
    if (window.empty()) return;
    std::vector<Segment> segments;
    try {
      segments = services.transcriber->transcribeBatch(PCMBuffer{window, AudioFormat::pcm16kMono()}, document, hint);
    } catch (const std::exception& error) {
      if (isCancellation(error)) throw;
      throw RebuildFailure(kTranscriptionFailed);
    }
    const double offset = static_cast<double>(windowStart) / kSampleRate;
    for (auto& segment : segments) {
      if (segment.tsStart) *segment.tsStart += offset;
      if (segment.tsEnd) *segment.tsEnd += offset;
      if (segment.words) {
        for (auto& word : *segment.words) {
          word.start += offset;
          word.end += offset;
        }
      }
      segment.idx = static_cast<std::int64_t>(lines.size());
      lines.push_back(std::move(segment));
    }
    windowStart += window.size();
    window.clear();
  };

  while (true) {
    std::optional<PCMChunk> block;
    try {
      if (isCancelled()) throw TessaryError::cancelled();
      block = reader->next();
    } catch (...) {
      throw RebuildFailure(kUnreadableRecording);
    }
    if (!block) break;
    std::size_t used = 0;
    while (used < block->samples.size()) {
      const std::size_t take = std::min(kWindowSamples - window.size(), block->samples.size() - used);
      window.insert(window.end(), block->samples.begin() + static_cast<std::ptrdiff_t>(used),
                    block->samples.begin() + static_cast<std::ptrdiff_t>(used + take));
      used += take;
      if (window.size() == kWindowSamples) transcribeWindow();
    }
  }
  transcribeWindow();
  return vocabulary.apply(lines);
}

Result rebuild(const Services& services, const std::string& documentID, bool replacing,
               const std::function<void(const std::string&)>& progress) {
  const VocabularySnapshot vocabulary = services.vocabulary();
  Result result;
  if (!vocabulary.isAvailable()) {
    result.blocked =
        "Your vocabulary file couldn\u2019t be read, so this meeting was not rebuilt \u2014 doing so would have "
        "dropped your custom terms from it. The existing transcript is unchanged.";
    return result;
  }
  std::filesystem::path url;
  try {
    url = services.recordingURL(documentID);
  } catch (...) {
  }
  std::error_code missing;
  if (url.empty() || !std::filesystem::exists(url, missing)) {
    result.blocked = "There is no saved recording for this meeting.";
    return result;
  }
  const ReplaceOutcome replaced = replaceTranscript(services, documentID, replacing, [&] {
    return transcribeRecording(services, url, documentID, vocabulary, progress);
  });
  if (replaced.kind != ReplaceOutcome::Kind::replaced) return endedWith(replaced);
  result.segments = replaced.count;

  const std::optional<int> pinned = services.pinnedSpeakerCount(documentID);
  services.identifySpeakers(documentID, pinned);
  services.matchKnownVoices(documentID);

  const std::optional<MeetingContext> context = MeetingContextStore::load(documentID);
  if (progress) progress("Summarizing on-device\u2026");
  try {
    services.summarize(documentID, preparationOf(context));
    result.summarized = true;
  } catch (const std::exception& error) {
    log::line("Tessary: recover-meeting summary failed: " + std::string(error.what()));
  }
  try {
    services.extractMemory(documentID, attendeesOf(context));
    result.extracted = true;
  } catch (...) {
  }
  services.autoTitle(documentID);
  services.indexDocument(documentID);
  return result;
}

Result retry(const Services& services, Stage stage, const std::string& documentID) {
  Result result;
  std::vector<Segment> lines;
  try {
    lines = services.index->segments(DocumentID(documentID));
  } catch (...) {
    result.blocked = "Couldn\u2019t read this meeting\u2019s transcript \u2014 nothing was changed.";
    return result;
  }
  if (lines.empty()) {
    result.blocked = "There is no transcript to work from \u2014 rebuild from the recording instead.";
    return result;
  }
  const std::optional<MeetingContext> context = MeetingContextStore::load(documentID);
  result.segments = static_cast<int>(lines.size());
  switch (stage) {
    case Stage::summary:
      try {
        services.summarize(documentID, preparationOf(context));
        result.summarized = true;
      } catch (const std::exception& error) {
        result.blocked = "The summary could not be generated \u2014 " + std::string(error.what());
      }
      services.indexDocument(documentID);
      break;
    case Stage::speakers: {
      const SpeakerSplit split = services.splitMeetingSpeakers(documentID, services.pinnedSpeakerCount(documentID));
      if (split.kind == SpeakerSplit::Kind::failed) {
        result.blocked = split.sentence;
        break;
      }
      if (split.kind == SpeakerSplit::Kind::committed) {
        services.matchKnownVoices(documentID);
      } else {
        result.nothingToDo = split.sentence;
      }
      services.indexDocument(documentID);
      break;
    }
    case Stage::memory:
      try {
        services.extractMemory(documentID, attendeesOf(context));
        result.extracted = true;
      } catch (const std::exception& error) {
        result.blocked = "Memory extraction failed \u2014 " + std::string(error.what());
      }
      break;
    case Stage::indexing:
      if (services.indexDocument(documentID).kind != memory::IndexOutcome::Kind::upToDate) {
        result.blocked = "The meeting could not be fully indexed.";
      }
      break;
  }
  return result;
}

}  // namespace tessary::live::MeetingRecovery
