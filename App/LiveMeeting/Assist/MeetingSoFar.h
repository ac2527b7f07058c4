// The transcript of the meeting so far, built from the durable two-channel
// recording in windows and kept in the running transcript file, so that each
// completed 30-second window is transcribed once over the whole meeting and
// a request only transcribes what is new plus the short tail.
//
// Requests for one meeting take turns: a second request waits for the first
// and then reuses what it saved.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "App/LiveMeeting/Audio/MeetingLiveAudio.h"
#include "App/LiveMeeting/Stores/LiveTranscriptStore.h"
#include "Modes/Vocabulary/Vocabulary.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary::live {

struct AssistReuse {
  std::int64_t windows = 0;
  std::int64_t transcribedSamples = 0;
  std::int64_t reusedSamples = 0;
  bool rebuilt = false;
  bool operator==(const AssistReuse&) const = default;
};

struct AssistTranscript {
  enum class Kind { ready, failed, nothingRecorded, cancelled };
  Kind kind = Kind::nothingRecorded;
  std::string text;                // ready
  std::vector<std::string> notes;  // ready
  AssistReuse reuse;               // ready
  std::string message;             // failed

  static AssistTranscript failed(std::string message) { return {Kind::failed, {}, {}, {}, std::move(message)}; }
  static AssistTranscript nothingRecorded() { return {}; }
  static AssistTranscript cancelled() { return {Kind::cancelled, {}, {}, {}, {}}; }
};

struct ReuseVerdict {
  enum class Kind { nothingSaved, reusable, discard };
  Kind kind = Kind::nothingSaved;
  std::string reason;  // discard
  bool operator==(const ReuseVerdict&) const = default;
};

// The first rule that applies decides.
ReuseVerdict reuseCheck(const LiveTranscriptStore::Loaded& loaded, const std::string& sessionID,
                        std::int64_t minimumTail, const std::map<ChunkSource, std::int64_t>& recorded,
                        const std::string& vocabularyIdentity);

struct MeetingSoFarRun {
  std::string documentID;
  std::string sessionID;
  std::int64_t window = 480000;
  std::int64_t overlap = 32000;
  std::int64_t minimumTail = 4000;
  std::int64_t sampleRate = 16000;
  std::function<std::int64_t(ChunkSource)> recordedSamples;
  std::function<std::vector<float>(ChunkSource, std::int64_t from, std::int64_t to)> samples;
  // One window's utterances, times relative to the window; throws on failure.
  std::function<std::vector<LiveTranscript::Utterance>(std::vector<float>)> transcribe;
  bool vocabularyAvailable = true;
  std::string vocabularyIdentity;
};

// Cancellation of the calling task is checked before every window and tail.
AssistTranscript buildMeetingSoFar(const MeetingSoFarRun& run);

// Batch transcription of one window with the language hint, the lines
// trimmed, blank ones skipped, the vocabulary applied.
std::function<std::vector<LiveTranscript::Utterance>(std::vector<float>)> windowTranscription(
    std::shared_ptr<Transcriber> transcriber, std::string documentID, std::string language,
    VocabularySnapshot vocabulary);

struct MeetingSoFarServices {
  MeetingLiveAudio* audio = &MeetingLiveAudio::shared();
  std::shared_ptr<Transcriber> transcriber;
  std::function<std::string()> dictationLanguage;
  std::function<VocabularySnapshot()> vocabulary;
};

// The entry of the assistant: nothing recorded without a meeting, failed
// without a durable recording, else the run over the running meeting.
AssistTranscript transcriptOfMeetingSoFar(const MeetingSoFarServices& services);

}  // namespace tessary::live
