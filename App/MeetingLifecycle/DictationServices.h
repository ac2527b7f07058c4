// What the delegate's dictation road asks of the services around it: the
// model gates, the front application and Accessibility, the microphone, the
// streamed transcription, live typing and the finish that inserts and saves.
// Calls may block; the delegate makes them off the main thread, except the
// quick reads marked so.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/Dictation/Store/DictationIssue.h"
#include "Capture/Live/CaptureSession.h"
#include "Core/Domain/AssetReadiness.h"
#include "Modes/Vocabulary/Vocabulary.h"

namespace tessary::lifecycle {

// What a dictation hands its finish once its text is final.
struct DictationHandOff {
  std::string session;
  std::string rawText;
  std::string target;  // the front application's identity at the start
  VocabularySnapshot vocabulary = VocabularySnapshot::none();
  bool alreadyInField = false;
  bool pasteboardOnly = false;
  bool hasWriterTicket = false;  // false while an erase of all data holds the library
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
  // Inserts or places the final text and saves the dictation; saves nothing
  // without a writer ticket.
  virtual void finish(const DictationHandOff& handOff) = 0;
};

}  // namespace tessary::lifecycle
