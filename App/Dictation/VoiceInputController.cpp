#include "App/Dictation/VoiceInputController.h"

#include "Core/Base/TessaryError.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"

namespace tessary::dictation {

namespace {

std::string firstCharacters(std::string_view text, std::size_t count) { return text::graphemePrefix(text, count); }


bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TessaryError& e) {
    return e == TessaryError::cancelled();
  } catch (...) {
    return false;
  }
}

}  // namespace

std::function<bool()>& VoiceInputController::captureBusyProbe() {
  static std::function<bool()> probe = [] { return false; };
  return probe;
}

std::optional<VoiceInputController::Notice> VoiceInputController::noticeText(const std::optional<Trouble>& trouble,
                                                                           bool vocabularyUnavailable) {
  if (trouble) {
    switch (trouble->kind) {
      case Trouble::Case::busyElsewhere:
        return Notice{false, "The microphone is in use by another part of Tessary.", "mic in use"};
      case Trouble::Case::permissionDenied:
        return Notice{false, "Allow the microphone for Tessary in your desktop's privacy or sound settings.",
                      "mic unavailable"};
      case Trouble::Case::captureFailed:
        return Notice{false, "The microphone couldn\u2019t start.", "mic unavailable"};
    }
  }
  if (vocabularyUnavailable)
    return Notice{true,
                  "Your custom vocabulary couldn\u2019t be read, so your replacements weren\u2019t applied to this "
                  "dictation. The words themselves are fine.",
                  "vocabulary off"};
  return std::nullopt;
}

std::string VoiceInputController::baseFor(const std::string& text) {
  if (text.empty() || text.back() == ' ' || text.back() == '\n') return text;
  return text + " ";
}

VoiceInputController::VoiceInputController(Services services) : services_(std::move(services)) {}

VoiceInputController::~VoiceInputController() { stop(); }

bool VoiceInputController::isListening() const {
  std::lock_guard lock(mutex_);
  return isListening_;
}
bool VoiceInputController::starting() const {
  std::lock_guard lock(mutex_);
  return starting_;
}
bool VoiceInputController::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}
std::optional<VoiceInputController::Trouble> VoiceInputController::trouble() const {
  std::lock_guard lock(mutex_);
  return trouble_;
}
bool VoiceInputController::vocabularyUnavailable() const {
  std::lock_guard lock(mutex_);
  return vocabularyUnavailable_;
}
std::optional<VoiceInputController::Session> VoiceInputController::session() const {
  std::lock_guard lock(mutex_);
  return session_;
}
std::optional<Task<void>> VoiceInputController::task() const {
  std::lock_guard lock(mutex_);
  return task_;
}

bool VoiceInputController::isCurrent(const std::string& sessionID) const {
  std::lock_guard lock(mutex_);
  return session_ && session_->id == sessionID;
}

void VoiceInputController::toggle(const Binding& text) {
  if (isListening() || starting()) {
    auto stopping = spawn([this] { stop(); });
    (void)stopping;
    return;
  }
  start(text);
}

void VoiceInputController::start(const Binding& text) {
  {
    std::lock_guard lock(mutex_);
    if (task_ && !task_->isDone()) return;
  }
  if (!services_.modelsReady()) {
    services_.showModelsRequired();
    return;
  }
  if (captureBusyProbe()()) {
    std::lock_guard lock(mutex_);
    trouble_ = Trouble{Trouble::Case::busyElsewhere, {}};
    return;
  }
  const auto token = services_.claimMicrophone();
  if (!token) {
    std::lock_guard lock(mutex_);
    trouble_ = Trouble{Trouble::Case::busyElsewhere, {}};
    return;
  }
  const auto current = text.get();
  Session session{newUUIDText(), current, baseFor(current)};
  const auto language = services_.dictationLanguage();
  std::lock_guard lock(mutex_);
  micToken_ = *token;
  trouble_.reset();
  vocabularyUnavailable_ = false;
  session_ = session;
  starting_ = true;
  task_ = spawn([this, session, text, language] { listen(session, text, language); });
}

void VoiceInputController::listen(const Session& session, const Binding& text, const std::string& language) {
  struct Finish {
    VoiceInputController& controller;
    const std::string& id;
    ~Finish() { controller.finish(id); }
  } finishing{*this, session.id};

  if (!services_.microphoneAllowed()) {
    std::lock_guard lock(mutex_);
    trouble_ = Trouble{Trouble::Case::permissionDenied, {}};
    return;
  }
  if (!isCurrent(session.id)) return;
  // One vocabulary for the whole session.
  const auto vocabulary = services_.vocabulary();
  try {
    auto started = [&] {
      std::lock_guard lock(mutex_);
      starting_ = false;
      isListening_ = true;
      vocabularyUnavailable_ = !vocabulary.isAvailable();
    };
    services_.transcribe(language, started, [&](const std::string& segment) {
      if (!isCurrent(session.id) || isCancelled()) return false;
      const auto trimmed = text::trimmingWhitespaceAndNewlines(vocabulary.apply(segment));
      const auto written = trimmed.empty() ? session.base : session.base + trimmed;
      std::string lastWritten;
      {
        std::lock_guard lock(mutex_);
        if (!session_) return false;
        lastWritten = session_->lastWritten;
      }
      // Someone else changed the field: leave it as they left it.
      if (text.get() != lastWritten) return false;
      text.set(written);
      std::lock_guard lock(mutex_);
      if (session_) session_->lastWritten = written;
      return true;
    });
  } catch (...) {
    const auto error = std::current_exception();
    if (!isCancellation(error)) {
      std::lock_guard lock(mutex_);
      trouble_ = Trouble{Trouble::Case::captureFailed, firstCharacters(plainDescription(error), 120)};
    }
  }
}

void VoiceInputController::finish(const std::string& sessionID) {
  std::optional<std::string> token;
  {
    std::lock_guard lock(mutex_);
    isListening_ = false;
    starting_ = false;
    if (session_ && session_->id == sessionID) session_.reset();
    token.swap(micToken_);
    task_.reset();
  }
  if (token) services_.releaseMicrophone(*token);
}

void VoiceInputController::stop() {
  std::optional<Task<void>> running;
  {
    std::lock_guard lock(mutex_);
    session_.reset();
    if (!task_) return;
    running = task_;
    stopping_ = true;
  }
  running->cancel();
  while (!running->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::lock_guard lock(mutex_);
  stopping_ = false;
}

MicButtonTexts MicButtonTexts::of(bool active, bool permissionDenied) {
  MicButtonTexts texts;
  texts.help = permissionDenied ? "Allow the microphone for Tessary in your desktop's privacy or sound settings"
               : active         ? "Stop dictation"
                                : "Dictate on-device (type or talk)";
  texts.accessibilityLabel = active ? "Stop dictation" : "Dictate";
  texts.accessibilityValue = active ? "Listening" : "";
  return texts;
}

}  // namespace tessary::dictation
