// The application's speaker operations on a recording: splitting the speakers
// of a meeting or a recording, naming speakers after enrolled voices,
// learning a voice, and reassigning, renaming and merging speakers.
//
// Every operation reads the transcript once together with its snapshot,
// computes away from the user's eyes, and writes at most once under the
// stale-write guard, so an edit made meanwhile is never overwritten. None of
// them throws: each answers an outcome value (SpeakerOutcomes.h). Callers run
// them inside the recording's one-operation claim (SpeakerOperationWrapper.h);
// the meeting split takes that claim itself.
//
// The operations are spread over one .cpp file per concern; they share the
// services below.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "App/DiarizationComposition/SpeakerOutcomes.h"
#include "App/DiarizationComposition/SpeakerPorts.h"
#include "App/DiarizationComposition/VoiceprintStore.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/PCM.h"
#include "Core/Domain/Segment.h"
#include "Core/Domain/SourceSnapshot.h"
#include "Core/Files/FaultHook.h"
#include "Transcription/Diarizer/DiarizationValues.h"

namespace tessary {

class DiarizationService;
class IndexDatabase;
class Transcriber;

// The one diarization service every speaker operation of the process shares,
// over one `SpeakerDiarizationBackend`; made on first use, never released.
std::shared_ptr<DiarizationService> sharedDiarizationService();

struct SpeakerServices {
  // The shared index database.
  std::shared_ptr<IndexDatabase> database;
  // The library's support folder: "voiceprints.json" and the "audio" folder.
  std::filesystem::path supportDirectory;
  // The process-wide diarization service; absent means `sharedDiarizationService()`.
  std::shared_ptr<DiarizationService> diarization;
  // The routed transcriber (560 ms chunks) for re-transcribing speakers' audio.
  std::shared_ptr<Transcriber> transcriber;
  // The user's vocabulary; absent means no rules (always available).
  speakers::VocabularySource vocabulary;
  // The memory indexer; absent means nothing is indexed.
  std::shared_ptr<speakers::DocumentIndexer> indexer;
  // The one-operation-per-recording guard; absent means no other operation can hold a recording.
  std::shared_ptr<speakers::SpeakerOperationGuard> operations;
  // The dictation-language preference (a code or "auto"); absent means "auto".
  std::function<std::string()> dictationLanguage;
  // The generation that goes up each time all data is deleted; absent means 0.
  std::function<std::uint64_t()> erasureGeneration;
  // Decodes a saved recording to 16 kHz mono; absent means the FFmpeg decoder.
  std::function<PCMBuffer(const std::filesystem::path&)> decodeAudio;
  // The current speaker-embedding model identity; absent means the diarizer's artifacts.
  VoiceprintStore::IdentityProvider currentIdentity;
  files::FaultHook voiceprintFaultHook;
};

// What the remote channel of a meeting gave: new labelled lines, a failure,
// or nothing to split (at most one remote voice).
struct NothingToSplit {
  bool operator==(const NothingToSplit&) const = default;
};
using OthersSplit = std::variant<std::vector<Segment>, SpeakerCorrectionFailure, NothingToSplit>;

struct LoadedTranscript {
  std::vector<Segment> segments;
  SourceSnapshot snapshot;
};

class SpeakerOperations {
 public:
  static constexpr int kSampleRate = 16000;
  static constexpr std::size_t kMinimumSamples = 16000;     // one second
  static constexpr std::size_t kExcerptSamples = 160000;    // ten seconds
  static constexpr std::size_t kMinimumTurnSamples = 1600;  // a tenth of a second
  static constexpr const char* kSplittingMeeting = "Splitting the meeting’s speakers";
  static constexpr const char* kOthersLabel = "Others";

  explicit SpeakerOperations(SpeakerServices services);

  const SpeakerServices& services() const { return services_; }
  VoiceprintStore& voiceprints() { return voiceprints_; }

  // MARK: Transcript access

  // The transcript and the snapshot it was read under (the snapshot first).
  // Throws `SpeakerCorrectionFailure` or the database's own error.
  LoadedTranscript loadSpeakerTranscript(const DocumentID& documentID);
  // Writes the lines when the transcript is still the one loaded, then
  // indexes the recording. None on success, else why it was refused.
  std::optional<SpeakerCorrectionFailure> replaceSpeakerTranscript(const std::vector<Segment>& segments,
                                                                   const DocumentID& documentID,
                                                                   const SourceSnapshot& snapshot);
  // Distinct speakers the index holds for the recording; `fallback` when unreadable.
  int storedSpeakerCount(const DocumentID& documentID, int fallback);
  // Sorted by start, unlabelled lines given the label before them, labels
  // renamed "Speaker 1", "Speaker 2"… by first appearance, idx renumbered.
  static std::vector<Segment> numberSpeakers(std::vector<Segment> segments);

  // MARK: Splitting

  DiarizationOutcome splitMeetingSpeakers(const DocumentID& documentID, std::optional<int> speakers);
  DiarizationOutcome splitOthersChannel(const std::vector<float>& samples, const DocumentID& documentID,
                                        const std::string& language,
                                        const speakers::VocabularyRules& vocabulary,
                                        std::optional<int> pinned);
  OthersSplit othersSpeakerSegments(const std::vector<float>& samples, const DocumentID& documentID,
                                    const std::string& language, const speakers::VocabularyRules& vocabulary,
                                    std::optional<int> pinned);
  DiarizationOutcome commitOthersSegments(const DocumentID& documentID, std::vector<Segment> segments,
                                          std::optional<int> pinned);
  // Diarizes the whole recording and transcribes each turn on its own. The
  // lines of `loaded` that are not speech (the user's notes) are kept beside
  // the new ones; every spoken line is replaced.
  DiarizationOutcome splitRecordingBySpeaker(const DocumentID& documentID, const PCMBuffer& pcm,
                                             std::optional<int> requested, const LoadedTranscript& loaded);

  // MARK: Identifying

  VoiceIdentification identifyKnownVoices(const DocumentID& documentID,
                                          const std::optional<PCMBuffer>& pcm = std::nullopt);
  DiarizationOutcome identifySpeakers(const DocumentID& documentID, std::optional<int> requested);
  // The raw turns of the saved audio; empty when there is none or diarization fails.
  std::vector<SpeakerTurn> speakerTurns(const DocumentID& documentID, std::optional<int> speakers);

  static std::set<std::string> genericSpeakerLabels(const std::set<std::string>& labels);
  // At most ten seconds of the speaker's timed lines.
  static std::vector<float> speakerAudioExcerpt(const std::string& speaker,
                                                const std::vector<Segment>& segments,
                                                const std::vector<float>& samples);

  // MARK: Learning

  VoiceEnrolment enrolSpeakerVoice(const DocumentID& documentID, const std::string& speaker,
                                   const std::string& name);

  // MARK: Corrections

  SpeakerMutation reassignLines(const DocumentID& documentID, const std::string& speaker, double start,
                                double end);
  SpeakerRenameResult renameSpeaker(const DocumentID& documentID, const std::string& from,
                                    const std::string& to, bool learnVoice);

 private:
  std::optional<std::filesystem::path> savedAudio(const DocumentID& documentID,
                                                  ChunkSource channel = ChunkSource::mixed) const;
  PCMBuffer decode(const std::filesystem::path& url) const;
  std::shared_ptr<const speakers::VocabularyRules> currentVocabulary() const;
  std::string dictationLanguage() const;
  std::uint64_t erasureGeneration() const;
  void indexDocument(const DocumentID& documentID);
  // Loads the transcript; a failure becomes the failure to report.
  std::variant<LoadedTranscript, SpeakerCorrectionFailure> loadForOperation(const DocumentID& documentID);

  DiarizationService& diarization() const { return *services_.diarization; }

  SpeakerServices services_;
  VoiceprintStore voiceprints_;
};

}  // namespace tessary
