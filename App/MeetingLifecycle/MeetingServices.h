// What the delegate's meeting road asks of the services around it: the
// meeting pipeline with its live capture, the durable audio of the running
// meeting, and the stages that turn a stopped recording into a finished
// meeting. Every call may block; the delegate makes them off the main thread,
// one at a time, and the application wires the real services behind them.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "App/MeetingLifecycle/StageRetry.h"
#include "Modes/Vocabulary/Vocabulary.h"

namespace tessary::lifecycle {

// The meeting pipeline together with the live capture that feeds it; made on
// the first meeting start, stop or cancel and kept for the process.
class MeetingRecording {
 public:
  virtual ~MeetingRecording() = default;
  // Creates the meeting's document, opens the capture and transcribes live;
  // answers the document id. Throws the pipeline's start failure.
  virtual std::string start(const VocabularySnapshot& vocabulary) = 0;
  // Stops the live capture session.
  virtual void stopCapture() noexcept = 0;
  // Drains the live transcription; answers the turns that could not be stored.
  virtual int stop() noexcept = 0;
  virtual std::optional<std::string> transcriptionFailure() const = 0;
  virtual void cancel() noexcept = 0;
};

// What finalizing the durable recording produced.
struct FinalizedMeetingAudio {
  std::vector<std::string> producedChannels;  // "you", "others", "mixed"
  bool complete = true;
  std::optional<std::string> problem;
};

// The process-wide holder of the running meeting's durable recording.
class MeetingAudio {
 public:
  virtual ~MeetingAudio() = default;
  virtual std::optional<std::string> sessionID() = 0;
  virtual FinalizedMeetingAudio finalize(const std::string& documentID) = 0;
  // Chunk writes the recorder lost; 0 once it has no recorder.
  virtual std::int64_t failedWrites() = 0;
  // Forgets the recorder, its session id and its document id.
  virtual void forget() = 0;
  // Samples written for "you" or "others"; none when there is no file.
  virtual std::optional<std::int64_t> recordedSamples(std::string_view channel) = 0;
};

// A meeting preparation handed to the start; its owner keeps the contents.
class MeetingPreparation {
 public:
  virtual ~MeetingPreparation() = default;
  // At least one attendee, note or prior-memory item.
  virtual bool hasContent() const = 0;
};

// The preparation saved under a meeting's document, as processing reads it.
struct LoadedPreparation {
  std::optional<std::string> text;
  std::vector<std::string> attendees;
};

// The saved "others" channel could not be decoded; its message is the reason.
class RemoteAudioUndecodable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stages after the recording, and the few writes of the start.
class MeetingServices {
 public:
  virtual ~MeetingServices() = default;
  // The user's vocabulary; the unavailable snapshot when it cannot be read.
  virtual VocabularySnapshot vocabulary() = 0;
  virtual void writeTitleOverride(const std::string& documentID, const std::string& title) = 0;
  virtual void savePreparation(const MeetingPreparation& preparation, const std::string& documentID) = 0;
  virtual std::optional<LoadedPreparation> loadPreparation(const std::string& documentID) = 0;
  // Stores the duration on the document when it exists; throws when the store fails.
  virtual void saveDuration(const std::string& documentID, double seconds) = 0;
  // Whether the document has transcript lines; an unreadable transcript has none.
  virtual bool hasTranscriptLines(const std::string& documentID) = 0;
  // Splits the remote speakers under the recording's speaker guard; answers
  // the failure sentence. Throws RemoteAudioUndecodable.
  virtual std::optional<std::string> splitSpeakers(const std::string& documentID,
                                                   const VocabularySnapshot& vocabulary) = 0;
  // Matches the meeting's speakers against known voices; answers the failure sentence.
  virtual std::optional<std::string> matchVoices(const std::string& documentID) = 0;
  // The meeting summary; answers the error's description on failure.
  virtual std::optional<std::string> summarize(const std::string& documentID,
                                               const std::optional<std::string>& preparationText) = 0;
  // Tells automatic export that the meeting's summary is ready.
  virtual void summaryReady(const std::string& documentID) = 0;
  virtual std::optional<std::string> extractMemory(const std::string& documentID,
                                                   const std::vector<std::string>& attendees) = 0;
  virtual void autoTitle(const std::string& documentID) = 0;
  // True only when the coordinator reports the document indexed.
  virtual bool index(const std::string& documentID) = 0;
};

// Runs a failed stage of a saved meeting again, or rebuilds the meeting from
// its recording.
class MeetingRecoveryService {
 public:
  virtual ~MeetingRecoveryService() = default;
  // Answers the failure sentence; none when the stage succeeded.
  virtual std::optional<std::string> retry(StageRetry stage, const std::string& documentID) = 0;
  // `replacing`: the user confirmed that an existing transcript may be replaced.
  virtual RebuildResult rebuild(const std::string& documentID, bool replacing) = 0;
};

}  // namespace tessary::lifecycle
