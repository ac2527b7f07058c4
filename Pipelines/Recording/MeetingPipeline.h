// Records one meeting into the library while it happens: creates the
// meeting's document, streams the live audio into transcription, and stores
// every finished turn at once, with the user's vocabulary applied. Stopping
// waits until the last turns are stored and reports how many could not be.
//
// A serialised service object: its fields change under its own lock, and the
// port calls run outside it, so other requests may run while one waits.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Runtime/Task.h"
#include "Modes/Vocabulary/Vocabulary.h"
#include "Pipelines/Ports/AudioCapturing.h"
#include "Pipelines/Ports/DocumentStore.h"
#include "Pipelines/Ports/SpeechTranscribing.h"

namespace tessary {

class MeetingPipeline {
 public:
  class StartFailure : public std::exception {
   public:
    enum class Case {
      store,                   // the document could not be created
      capture,                 // capture did not start; the new document was removed again
      rolledBackIncompletely,  // capture did not start, and removing the new document failed too
    };

    static StartFailure store(std::string text) { return {Case::store, std::move(text)}; }
    static StartFailure capture(std::string text) { return {Case::capture, std::move(text)}; }
    static StartFailure rolledBackIncompletely(std::string text) {
      return {Case::rolledBackIncompletely, std::move(text)};
    }

    Case kind() const noexcept { return kind_; }
    const std::string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }
    friend bool operator==(const StartFailure& a, const StartFailure& b) {
      return a.kind_ == b.kind_ && a.text_ == b.text_;
    }

   private:
    StartFailure(Case kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Case kind_;
    std::string text_;
  };

  MeetingPipeline(std::shared_ptr<AudioCapturing> capture, std::shared_ptr<SpeechTranscribing> transcriber,
                  std::shared_ptr<DocumentStore> store, std::function<Date()> clock);
  // Cancels a meeting still running, without deleting what it stored.
  ~MeetingPipeline();
  MeetingPipeline(const MeetingPipeline&) = delete;
  MeetingPipeline& operator=(const MeetingPipeline&) = delete;

  // Starts a meeting and returns its document id; while one runs, returns its
  // id and does nothing else. Throws StartFailure.
  DocumentID start(const VocabularySnapshot& vocab);

  // Ends capture, waits until every remaining turn is stored or counted, and
  // returns the turns of the meeting that could not be stored. Never throws.
  int stop() noexcept;

  // The plain description of the error that ended the transcription of the
  // current or last meeting.
  std::optional<std::string> transcriptionFailure() const;

  // No meeting running, none kept, no turns being stored.
  bool isIdle() const;

  // Ends capture and stops storing turns; keeps what was stored. Never throws.
  void cancel() noexcept;

  // The document of the running or last stopped meeting.
  std::optional<DocumentID> documentID() const;
  int droppedTurns() const;

 private:
  struct State;

  static void consume(const std::shared_ptr<State>& state, SegmentStream segments, VocabularySnapshot vocab,
                      std::shared_ptr<DocumentStore> store);
  static void waitForEnd(const Task<void>& task) noexcept;

  std::shared_ptr<AudioCapturing> capture_;
  std::shared_ptr<SpeechTranscribing> transcriber_;
  std::shared_ptr<DocumentStore> store_;
  std::function<Date()> clock_;
  // Shared with the consuming task, which may outlive a call.
  std::shared_ptr<State> state_;
};

}  // namespace tessary
