// One rolling dictation into another application: it takes the rolling
// events in turn, types the live words (by keys, or in place through
// accessibility), swaps each locked sentence for its cleaned text, and at
// Stop brings the field to its final state. Every decision goes to `log`.
// Runs on one thread; its waits go through the desktop port.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Dictation/DictationProcessor.h"
#include "App/Dictation/PreferenceStore.h"
#include "App/Dictation/StreamingTextInserter.h"
#include "App/Dictation/Desktop/SafeTextReplacer.h"
#include "Modes/Vocabulary/Vocabulary.h"
#include "Transcription/Rolling/RollingEvent.h"
#include "Transcription/Rolling/RollingResult.h"

namespace tessary::dictation {

// "dictation.rolling": on unless a Boolean false is stored.
bool isRollingDictationEnabled(const PreferenceStore& store);

const std::vector<std::string>& iWorkBundleIDs();
const std::vector<std::string>& terminalBundleIDs();

struct WriteMode {
  enum class Case { liveOnly, inPlace, atStop, stopped };
  Case kind = Case::stopped;
  std::string prefix;     // liveOnly
  double liveUntil = 0;   // liveOnly

  static WriteMode liveOnly(std::string prefix, double until) { return {Case::liveOnly, std::move(prefix), until}; }
  static WriteMode of(Case c) { return {c, {}, 0}; }
  friend bool operator==(const WriteMode&, const WriteMode&) = default;
};
std::string_view writeModeLabel(const WriteMode& mode);

struct RollingDocument {
  std::vector<std::string> cleaned;
  double cleanedUntil = 0;
  std::vector<RollingWord> live;

  void finish(const std::string& tail);
  friend bool operator==(const RollingDocument&, const RollingDocument&) = default;
};

struct FinishOutcome {
  std::string text;
  bool inField = false;
  std::optional<std::string> typed;
};

// What the session needs of the desktop; the application binds it to the
// accessibility replacer, the front application and the one-shot paste.
class RollingDesktop {
 public:
  virtual ~RollingDesktop() = default;
  virtual std::optional<std::string> rewriteLive(const std::string& typed, const std::string& target,
                                                 const SafeTextReplacer::Anchor& anchor) = 0;
  virtual SafeTextReplacer::SentenceSwap replaceSentence(const SafeTextReplacer::SentenceSpan& span,
                                                         const SafeTextReplacer::Anchor& anchor,
                                                         const std::string& typed, const std::string& spliced) = 0;
  virtual bool caretIsAt(const SafeTextReplacer::Anchor& anchor, long length) = 0;
  virtual bool putCaret(const SafeTextReplacer::Anchor& anchor, long offset) = 0;
  virtual std::optional<int> frontPid() = 0;
  virtual bool ownAppIsFrontmost() = 0;
  virtual bool processRuns(int pid) = 0;
  virtual void activate(int pid) = 0;
  virtual bool typingAllowed() = 0;
  // The paste at Stop; true when pasted.
  virtual bool pasteAtStop(const std::string& text, bool terminal) = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class RollingDictationSession {
 public:
  struct Setup {
    std::string mode;
    bool typesLive = false;
    std::optional<SafeTextReplacer::LiveStart> start;  // only when typesLive
    std::optional<int> targetPID;
    std::optional<std::string> frontBundleID;
    VocabularySnapshot vocabulary = VocabularySnapshot::none();
    std::function<void(const std::string&)> caption = [](const std::string&) {};
    std::function<void(const std::string&)> log = [](const std::string&) {};
    // The final pass of "email" and "notes".
    std::function<DictationResult(const std::string& text, const std::string& mode)> process;
  };

  RollingDictationSession(Setup setup, StreamingTextInserter& inserter, RollingDesktop& desktop);

  static WriteMode initialWriteMode(bool startCaptured, bool typesLive, bool replaceable, bool frontIsIWork);

  void handle(const RollingEvent& event);
  void typeLive();
  bool settleTyping();
  void applyWaiting();
  FinishOutcome finish(const RollingResult& result);

  void markStopped() { stopped_ = true; }
  const WriteMode& writeMode() const { return writeMode_; }
  const RollingDocument& document() const { return doc_; }
  bool isTerminal() const { return isTerminal_; }

  // Derived texts.
  std::string liveTextAfter(double t) const;
  std::string joinedCleaned() const;
  std::string displayText() const;
  std::optional<SafeTextReplacer::SentenceSpan> sentenceSpan(const std::string& cleaned, double end) const;
  std::optional<std::string> liveTarget() const;

 private:
  bool typeTarget(bool final);
  bool swapSentence(const SafeTextReplacer::SentenceSpan& span, const std::string& label);
  void abandonInPlace(const std::string& reason);
  bool refocusTarget();
  long spanLocation() const;
  const SafeTextReplacer::Anchor* anchor() const;

  Setup setup_;
  StreamingTextInserter& inserter_;
  RollingDesktop& desktop_;
  bool isTerminal_ = false;
  WriteMode writeMode_;
  RollingDocument doc_;
  std::map<int, double> spokenUntil_;
  std::map<int, std::string> waiting_;
  bool applying_ = false;
  bool stopped_ = false;
  double typedLiveUntil_ = 0;
  int typingFailures_ = 0;
};

}  // namespace tessary::dictation
