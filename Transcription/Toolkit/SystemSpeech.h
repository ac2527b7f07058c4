// The system's speech recogniser: locales, permission, and recognition tasks
// fed from a buffer request. Results and errors reach a handler on the task's
// own thread.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Domain/PCM.h"
#include "Core/Runtime/Channel.h"

namespace tessary::speechkit {

// The platform's integer values.
enum class SpeechAuthorizationStatus { notDetermined = 0, denied = 1, restricted = 2, authorized = 3 };

struct SpeechLocale {
  std::string identifier;    // "en_US", "de-AT", ...
  std::string languageCode;  // "en", "de", ...

  // A locale made from an identifier; the language code is its first piece
  // (split at "-" or "_") in lower case.
  static SpeechLocale fromIdentifier(std::string identifier);

  bool operator==(const SpeechLocale&) const = default;
};

struct SpeechRecognitionResult {
  std::string formattedString;  // the best transcription
  bool isFinal = false;

  bool operator==(const SpeechRecognitionResult&) const = default;
};

// The audio of one recognition: buffers appended in order, then the end.
class SpeechAudioBufferRequest {
 public:
  bool shouldReportPartialResults = false;
  bool requiresOnDeviceRecognition = false;

  void append(PCMBuffer buffer) { audio_->send(std::move(buffer)); }
  void endAudio() { audio_->finish(); }

  // The recogniser's side: the next buffer, or nothing after the end.
  std::optional<PCMBuffer> nextBuffer() { return audio_->next(); }

 private:
  std::shared_ptr<Channel<PCMBuffer>> audio_ = Channel<PCMBuffer>::make();
};

// Called with a result, or with an error (then the result is empty).
using SpeechResultHandler =
    std::function<void(const std::optional<SpeechRecognitionResult>& result, std::exception_ptr error)>;

class SpeechRecognitionTask {
 public:
  virtual ~SpeechRecognitionTask() = default;
  // Stops recognising; the handler is not called again.
  virtual void cancel() = 0;
};

class SystemSpeechRecognizer {
 public:
  virtual ~SystemSpeechRecognizer() = default;
  virtual SpeechLocale locale() const = 0;
  virtual bool isAvailable() const = 0;
  virtual bool supportsOnDeviceRecognition() const = 0;
  // Starts recognising the request's audio at once; the handler gets partial
  // results (when asked for), then one final result or an error.
  virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(
      std::shared_ptr<SpeechAudioBufferRequest> request, SpeechResultHandler handler) = 0;
};

class SystemSpeech {
 public:
  virtual ~SystemSpeech() = default;
  virtual SpeechAuthorizationStatus authorizationStatus() = 0;
  // Asks the user when undecided; returns the status afterwards.
  virtual SpeechAuthorizationStatus requestAuthorization() = 0;
  virtual std::vector<SpeechLocale> supportedLocales() = 0;
  virtual SpeechLocale currentLocale() = 0;
  // None when the system has no recogniser for the locale.
  virtual std::shared_ptr<SystemSpeechRecognizer> makeRecognizer(const SpeechLocale& locale) = 0;
};

}  // namespace tessary::speechkit
