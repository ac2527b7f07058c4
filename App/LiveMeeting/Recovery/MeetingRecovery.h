// Rebuilding a meeting from its saved recording, and retrying one failed
// processing stage. A rebuild never loses what the meeting has: nothing is
// written before the new transcript exists, is not empty and was not
// cancelled; an existing transcript is replaced only when the user confirmed
// it; and the write is refused when the transcript changed meanwhile.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Memory/IndexOutcome.h"
#include "Core/Domain/Segment.h"
#include "Modes/Vocabulary/Vocabulary.h"
#include "Storage/IndexDatabase/IndexDatabase.h"
#include "Transcription/Transcribers/Transcriber.h"

namespace tessary::live {

namespace MeetingRecovery {

struct Result {
  int segments = 0;
  bool summarized = false;
  bool extracted = false;
  std::optional<std::string> blocked;
  std::optional<std::string> nothingToDo;
  bool operator==(const Result&) const = default;
};

// A complete sentence for the user.
class RebuildFailure : public std::runtime_error {
 public:
  explicit RebuildFailure(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

struct ReplaceOutcome {
  enum class Kind { replaced, blocked, nothingToDo };
  Kind kind = Kind::replaced;
  int count = 0;
  std::string sentence;
  bool operator==(const ReplaceOutcome&) const = default;
};

enum class Stage { summary, speakers, memory, indexing };

// How a speaker split ended.
struct SpeakerSplit {
  enum class Kind { committed, noChange, failed };
  Kind kind = Kind::committed;
  std::string sentence;  // noChange and failed
};

// What a rebuild and a retry work with; the application binds the real
// services, tests bind fakes around a real index database.
struct Services {
  IndexDatabase* index = nullptr;
  std::shared_ptr<Transcriber> transcriber;  // the routed on-device engine
  std::function<VocabularySnapshot()> vocabulary;
  std::function<std::string()> dictationLanguage;
  std::function<std::filesystem::path(const std::string& documentID)> recordingURL;
  std::function<std::optional<int>(const std::string& documentID)> pinnedSpeakerCount;
  std::function<void(const std::string& documentID, std::optional<int> pinned)> identifySpeakers;
  std::function<SpeakerSplit(const std::string& documentID, std::optional<int> pinned)> splitMeetingSpeakers;
  std::function<void(const std::string& documentID)> matchKnownVoices;
  // Throws when the summary could not be produced.
  std::function<void(const std::string& documentID, const std::optional<std::string>& preparation)> summarize;
  // Throws when extraction failed.
  std::function<void(const std::string& documentID, const std::vector<std::string>& attendees)> extractMemory;
  std::function<void(const std::string& documentID)> autoTitle;
  std::function<memory::IndexOutcome(const std::string& documentID)> indexDocument;
};

// Never fails.
Result rebuild(const Services& services, const std::string& documentID, bool replacing,
               const std::function<void(const std::string&)>& progress = nullptr);
ReplaceOutcome replaceTranscript(const Services& services, const std::string& documentID, bool replacing,
                                 const std::function<std::vector<Segment>()>& transcribe);
// Decodes block by block and transcribes consecutive 30-second windows, so a
// long recording is never held whole. Throws RebuildFailure or a cancellation.
std::vector<Segment> transcribeRecording(const Services& services, const std::filesystem::path& url,
                                         const std::string& documentID, const VocabularySnapshot& vocabulary,
                                         const std::function<void(const std::string&)>& progress);
// Never fails.
Result retry(const Services& services, Stage stage, const std::string& documentID);

}  // namespace MeetingRecovery

}  // namespace tessary::live
