// Voice input into the application's own text fields (the search field, the
// chat composer): claims the microphone, transcribes on the device in the
// dictation language, applies the user's vocabulary and writes the words live
// after the text the field held at start. No cleanup, nothing saved. The
// listening runs on a task of its own; the binding's reads and writes are
// the owner's to hand to its main thread.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Runtime/Task.h"
#include "Modes/Vocabulary/Vocabulary.h"

namespace tessary::dictation {

class VoiceInputController {
 public:
  struct Trouble {
    enum class Case { captureFailed, busyElsewhere, permissionDenied };
    Case kind = Case::captureFailed;
    std::string detail;  // captureFailed: the first 120 characters of the error
    friend bool operator==(const Trouble&, const Trouble&) = default;
  };
  struct Notice {
    bool isVocabulary = false;
    std::string message;
    std::string label;
    friend bool operator==(const Notice&, const Notice&) = default;
  };
  struct Session {
    std::string id;
    std::string lastWritten;
    std::string base;
    friend bool operator==(const Session&, const Session&) = default;
  };
  struct Binding {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
  };
  // What voice input needs of the application.
  struct Services {
    std::function<bool()> modelsReady;
    std::function<void()> showModelsRequired;  // the models-required view for dictation
    std::function<std::optional<std::string>()> claimMicrophone;  // a token; none when held elsewhere
    std::function<void(const std::string& token)> releaseMicrophone;
    // Asks when undetermined; true when access is granted.
    std::function<bool()> microphoneAllowed;
    std::function<std::string()> dictationLanguage;
    std::function<VocabularySnapshot()> vocabulary;
    // Captures and transcribes: calls `onStarted` once the capture runs, then
    // `onSegment` with each partial text (all that was said so far), which
    // answers whether to go on. Throws when the capture or the stream fails;
    // stops the capture before it returns.
    std::function<void(const std::string& language, const std::function<void()>& onStarted,
                       const std::function<bool(const std::string&)>& onSegment)>
        transcribe;
  };

  // Asked before the microphone is claimed; answers false unless replaced.
  static std::function<bool()>& captureBusyProbe();
  static std::optional<Notice> noticeText(const std::optional<Trouble>& trouble, bool vocabularyUnavailable);
  static std::string baseFor(const std::string& text);

  explicit VoiceInputController(Services services);
  ~VoiceInputController();

  void toggle(const Binding& text);
  void start(const Binding& text);
  // Ends the running session and waits for its task.
  void stop();

  bool isListening() const;
  bool starting() const;
  bool stopping() const;
  std::optional<Trouble> trouble() const;
  bool vocabularyUnavailable() const;
  std::optional<Session> session() const;
  std::optional<Task<void>> task() const;

 private:
  void listen(const Session& session, const Binding& text, const std::string& language);
  void finish(const std::string& sessionID);
  bool isCurrent(const std::string& sessionID) const;

  Services services_;
  mutable std::mutex mutex_;
  bool isListening_ = false;
  bool starting_ = false;
  bool stopping_ = false;
  std::optional<Trouble> trouble_;
  bool vocabularyUnavailable_ = false;
  std::optional<Task<void>> task_;
  std::optional<std::string> micToken_;
  std::optional<Session> session_;
};

// What the microphone button beside a field says: its hover help and its
// accessibility label and value.
struct MicButtonTexts {
  std::string help;
  std::string accessibilityLabel;
  std::string accessibilityValue;
  static MicButtonTexts of(bool active, bool permissionDenied);
};

}  // namespace tessary::dictation
