// What the delegate's dictation road asks of the services around it: the
// model gates, the front application and Accessibility, the microphone, the
// streamed transcription, live typing and the finish that inserts and saves.
// Calls may block; the delegate makes them off the main thread, except the
// quick reads marked so.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/Dictation/DictationProcessor.h"
#include "App/Dictation/Store/DictationIssue.h"
#include "App/Dictation/Store/DictationStore.h"
#include "Capture/Live/CaptureSession.h"
#include "Core/Domain/AssetReadiness.h"
#include "Modes/Vocabulary/Vocabulary.h"

namespace tessary::lifecycle {

// What a dictation hands its finish once its text is final.
struct DictationHandOff {
  std::string session;
  double durationSeconds = 0;
  std::string rawText;
  std::string target;  // the front application's identity at the start
  VocabularySnapshot vocabulary = VocabularySnapshot::none();
  bool alreadyInField = false;
  bool pasteboardOnly = false;
  bool hasWriterTicket = false;  // false while an erase of all data holds the library
  // Rolling dictation cleaned the text itself; the finish runs no cleanup.
  std::optional<dictation::DictationResult> rollingOutcome;
  // What the field holds after rolling dictation, when it says so.
  std::optional<std::string> fieldText;
};

class DictationServices {
 public:
  virtual ~DictationServices() = default;
  // The models-missing issue of a readiness read; none when all are ready.
  virtual std::optional<dictation::DictationIssue> requiredModelsIssue() = 0;
  virtual AssetReadiness speechModelReadiness() = 0;
  virtual std::string dictationLanguage() = 0;
  virtual VocabularySnapshot vocabulary() = 0;
  // Quick reads on the main thread.
  virtual std::string frontApplication() = 0;
  virtual bool accessibilityTrusted() = 0;
  virtual bool canTypeLive() = 0;
  // 0 not determined, 1 restricted, 2 denied, 3 authorised.
  virtual int microphoneAuthorization() = 0;
  // Opens the microphone; throws when it cannot.
  virtual PCMChunkStream openMicrophone() = 0;
  // Transcribes the chunks until they end, reporting each recognised piece
  // (from the calling thread); throws the transcriber's error.
  virtual void transcribe(PCMChunkStream chunks, const std::string& language,
                          const std::function<void(const std::string& text, bool isFinal)>& piece) = 0;
  // Whether `error` says the speech model is not there.
  virtual bool isSpeechModelUnavailable(std::exception_ptr error) = 0;
  // Live typing into the front application (main thread).
  virtual void resetTyped() = 0;
  virtual void typeLive(const std::string& text) = 0;
  virtual std::string typed() = 0;
  // Tells the capture session to stop; its stream then ends.
  virtual void stopMicrophone() = 0;
  // The finish.
  // The target's mode and the language engine's cleanup of `text`.
  virtual dictation::DictationResult cleanup(const std::string& text, const std::string& target) = 0;
  // Marks where live-typed text of `utf16Length` code units sits in the
  // focused field, for a later polish in place; 0 clears the mark.
  virtual void anchorTypedText(std::size_t utf16Length) = 0;
  virtual void placeOnClipboard(const std::string& text) = 0;
  // Puts the text on the clipboard and posts the paste keys, only while the
  // target still has the focus; answers whether the keys were posted.
  virtual bool paste(const std::string& text, const std::string& target) = 0;
  struct SourceApplication {
    std::optional<std::string> bundle;
    std::optional<std::string> name;
    bool isThisApplication = false;
  };
  virtual SourceApplication sourceApplication(const std::string& target) = 0;
  // Saves the dictation as one segment; none when it could not be written.
  virtual std::optional<dictation::DictationSaveReport> save(const std::string& documentID, const std::string& text,
                                                              const dictation::DictationResult& cleanup,
                                                              double durationSeconds,
                                                              const SourceApplication& source) = 0;
  // "tessary.didPersistDictation" for the new document.
  virtual void announceDictation(const std::string& documentID) = 0;
  // "memory.feedAppDictations": dictations into other applications feed memory too.
  virtual bool feedAppDictations() = 0;
  virtual void extractMemory(const std::string& documentID) = 0;
};

}  // namespace tessary::lifecycle
