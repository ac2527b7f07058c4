#include "App/Dictation/Desktop/RollingDictationSession.h"

#include "Core/Text/Text.h"
#include "Platform/Accessibility/Utf16Text.h"
#include "Transcription/Rolling/RollingSentences.h"

#include <algorithm>
#include <limits>

namespace tessary::dictation {

namespace R = SafeTextReplacer;
using namespace std::chrono_literals;

namespace {

long units(std::string_view s) { return static_cast<long>(platform::ax::utf16Length(s)); }

std::string joinNonEmpty(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    at += to.size();
  }
  return s;
}

// A terminal would run a line break as a command.
std::string withoutLineBreaks(std::string s) {
  s = replaceAll(std::move(s), "\r\n", " ");
  s = replaceAll(std::move(s), "\n", " ");
  return replaceAll(std::move(s), "\r", " ");
}

bool contains(const std::vector<std::string>& list, const std::optional<std::string>& value) {
  return value && std::find(list.begin(), list.end(), *value) != list.end();
}

}  // namespace

bool isRollingDictationEnabled(const PreferenceStore& store) {
  const auto value = store.value("dictation.rolling");
  return !(value && value->is_boolean() && !value->get<bool>());
}

const std::vector<std::string>& iWorkBundleIDs() {
  static const std::vector<std::string> ids{"com.apple.iWork.Pages", "com.apple.iWork.Keynote",
                                            "com.apple.iWork.Numbers"};
  return ids;
}

const std::vector<std::string>& terminalBundleIDs() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> list{"com.apple.Terminal",    "com.googlecode.iterm2", "dev.warp.Warp-Stable",
                                  "com.mitchellh.ghostty", "net.kovidgoyal.kitty",  "io.alacritty",
                                  "co.zeit.hyper",         "com.github.wez.wezterm"};
    const auto& editors = R::editorBundleIDs();
    list.insert(list.end(), editors.begin(), editors.end());
    return list;
  }();
  return ids;
}

std::string_view writeModeLabel(const WriteMode& mode) {
  switch (mode.kind) {
    case WriteMode::Case::inPlace:
      return "in place";
    case WriteMode::Case::atStop:
      return "pasted at Stop";
    case WriteMode::Case::stopped:
      return "stopped";
    case WriteMode::Case::liveOnly:
      return "live words only";
  }
  return "";
}

void RollingDocument::finish(const std::string& tail) {
  if (!tail.empty()) cleaned.push_back(tail);
  cleanedUntil = std::numeric_limits<double>::infinity();
}

WriteMode RollingDictationSession::initialWriteMode(bool startCaptured, bool typesLive, bool replaceable,
                                                    bool frontIsIWork) {
  if (!startCaptured) return WriteMode::of(typesLive ? WriteMode::Case::atStop : WriteMode::Case::stopped);
  if (!typesLive) return WriteMode::of(WriteMode::Case::stopped);
  if (replaceable && !frontIsIWork) return WriteMode::of(WriteMode::Case::inPlace);
  return WriteMode::of(WriteMode::Case::atStop);
}

RollingDictationSession::RollingDictationSession(Setup setup, StreamingTextInserter& inserter,
                                                 RollingDesktop& desktop)
    : setup_(std::move(setup)), inserter_(inserter), desktop_(desktop) {
  if (!setup_.typesLive) setup_.start.reset();
  const bool captured = setup_.start && setup_.start->anchor;
  isTerminal_ = (captured && setup_.start->isTerminal) || contains(terminalBundleIDs(), setup_.frontBundleID);
  writeMode_ = initialWriteMode(captured, setup_.typesLive, captured && setup_.start->replaceable,
                                contains(iWorkBundleIDs(), setup_.frontBundleID));
}

const R::Anchor* RollingDictationSession::anchor() const {
  return setup_.start && setup_.start->anchor ? &*setup_.start->anchor : nullptr;
}

std::string RollingDictationSession::liveTextAfter(double t) const {
  std::vector<RollingWord> after;
  for (const auto& word : doc_.live)
    if (word.mid() > t) after.push_back(word);
  return setup_.vocabulary.apply(RollingSentences::join(after));
}

std::string RollingDictationSession::joinedCleaned() const {
  std::string joined;
  for (std::size_t i = 0; i < doc_.cleaned.size(); ++i) joined += (i ? " " : "") + doc_.cleaned[i];
  return joined;
}

std::string RollingDictationSession::displayText() const {
  return joinNonEmpty(joinedCleaned(), liveTextAfter(doc_.cleanedUntil));
}

long RollingDictationSession::spanLocation() const {
  return doc_.cleaned.empty() ? 0 : units(joinedCleaned()) + 1;
}

std::optional<R::SentenceSpan> RollingDictationSession::sentenceSpan(const std::string& cleaned, double end) const {
  std::vector<RollingWord> words;
  for (const auto& word : doc_.live)
    if (word.mid() > doc_.cleanedUntil && word.mid() <= end) words.push_back(word);
  if (words.empty()) return std::nullopt;
  const auto expected = setup_.vocabulary.apply(RollingSentences::join(words));
  return R::SentenceSpan{spanLocation(), units(expected), expected, cleaned};
}

std::optional<std::string> RollingDictationSession::liveTarget() const {
  switch (writeMode_.kind) {
    case WriteMode::Case::atStop:
    case WriteMode::Case::stopped:
      return std::nullopt;
    case WriteMode::Case::liveOnly: {
      auto target = joinNonEmpty(writeMode_.prefix, liveTextAfter(writeMode_.liveUntil));
      return isTerminal_ ? withoutLineBreaks(std::move(target)) : target;
    }
    case WriteMode::Case::inPlace:
      return displayText();
  }
  return std::nullopt;
}

void RollingDictationSession::handle(const RollingEvent& event) {
  if (const auto* live = event.as<RollingEvent::Live>()) {
    doc_.live = live->words;
    setup_.caption(displayText());
    typeLive();
  } else if (const auto* locked = event.as<RollingEvent::Locked>()) {
    spokenUntil_[locked->index] = locked->end;
  } else if (const auto* cleaned = event.as<RollingEvent::Cleaned>()) {
    waiting_[cleaned->index] = cleaned->text;
    applyWaiting();
  }
}

void RollingDictationSession::typeLive() {
  if (!stopped_) typeTarget(false);
}

bool RollingDictationSession::typeTarget(bool final) {
  const auto target = liveTarget();
  if (!target || *target == inserter_.typed()) return true;
  const double until = doc_.live.empty() ? typedLiveUntil_ : doc_.live.back().end;
  if (writeMode_.kind == WriteMode::Case::inPlace && anchor()) {
    if (const auto reason = desktop_.rewriteLive(inserter_.typed(), *target, *anchor())) {
      ++typingFailures_;
      setup_.log("typing refused (" + std::to_string(typingFailures_) + " in a row): " + *reason);
      if (!final && typingFailures_ < 3) return false;
      abandonInPlace("typing: " + *reason);
      if (writeMode_.kind == WriteMode::Case::liveOnly) {
        if (const auto retarget = liveTarget()) {
          inserter_.update(*retarget);
          typedLiveUntil_ = until;
        }
      }
      return false;
    }
    typingFailures_ = 0;
    inserter_.setTyped(*target);
  } else {
    if (setup_.targetPID && desktop_.frontPid() != setup_.targetPID) return false;
    inserter_.update(*target);
  }
  typedLiveUntil_ = until;
  return true;
}

bool RollingDictationSession::settleTyping() {
  if (typeTarget(false)) return true;
  desktop_.sleep(150ms);
  if (typeTarget(false)) return true;
  desktop_.sleep(150ms);
  if (typeTarget(true)) return true;
  desktop_.sleep(150ms);
  return false;
}

void RollingDictationSession::applyWaiting() {
  if (applying_) return;
  applying_ = true;
  for (;;) {
    const int i = static_cast<int>(doc_.cleaned.size());
    const auto text = waiting_.find(i);
    const auto end = spokenUntil_.find(i);
    if (text == waiting_.end() || end == spokenUntil_.end()) break;
    const std::string sentence = text->second;
    const double e = end->second;
    waiting_.erase(text);
    if (writeMode_.kind == WriteMode::Case::inPlace && anchor()) {
      if (const auto span = sentenceSpan(sentence, e)) swapSentence(*span, "#" + std::to_string(i));
    }
    doc_.cleaned.push_back(sentence);
    doc_.cleanedUntil = std::max(doc_.cleanedUntil, e);
    if (!stopped_) typeTarget(false);
    setup_.caption(displayText());
  }
  applying_ = false;
}

bool RollingDictationSession::swapSentence(const R::SentenceSpan& span, const std::string& label) {
  const auto typed = inserter_.typed();
  const auto held = R::utf16Substring(typed, span.location, span.length);
  if (!held || *held != span.expected) {
    abandonInPlace(label + ": what was typed does not hold this sentence where expected");
    return false;
  }
  const auto spliced = platform::ax::utf16Splice(typed, span.location, span.length, span.replacement).value_or(typed);
  R::SentenceSwap swap;
  int attempt = 1;
  for (;; ++attempt) {
    swap = desktop_.replaceSentence(span, *anchor(), typed, spliced);
    if (swap.replaced || attempt == 3) break;
    desktop_.sleep(120ms);
  }
  if (!swap.replaced) {
    abandonInPlace(label + ": " + swap.reason);
    return false;
  }
  inserter_.setTyped(spliced);
  setup_.log("swap " + label + ": replaced" + (attempt > 1 ? " on attempt " + std::to_string(attempt) : ""));
  if (!swap.caretBack) {
    writeMode_ = WriteMode::of(WriteMode::Case::stopped);
    setup_.log("swap " + label + ": the caret could not be put back, so nothing more is written");
  }
  return true;
}

void RollingDictationSession::abandonInPlace(const std::string& reason) {
  const long length = units(inserter_.typed());
  const auto* start = anchor();
  const bool caretAtEnd =
      start && (desktop_.caretIsAt(*start, length) ||
                (desktop_.putCaret(*start, start->location + length) && desktop_.caretIsAt(*start, length)));
  if (caretAtEnd) {
    writeMode_ = WriteMode::liveOnly(inserter_.typed(), typedLiveUntil_);
    setup_.log("swap refused (" + reason + "); the caret is still at the end, so the spoken words keep being typed");
  } else {
    writeMode_ = WriteMode::of(WriteMode::Case::stopped);
    setup_.log("swap refused (" + reason + "); the caret or focus moved, so nothing more is written");
  }
}

bool RollingDictationSession::refocusTarget() {
  if (!setup_.targetPID) return desktop_.typingAllowed();
  const int pid = *setup_.targetPID;
  if (desktop_.frontPid() == pid) return true;
  if (desktop_.ownAppIsFrontmost() && desktop_.processRuns(pid)) {
    desktop_.activate(pid);
    for (int check = 0; check < 10; ++check) {
      desktop_.sleep(50ms);
      if (desktop_.frontPid() == pid) return true;
    }
  }
  return false;
}

FinishOutcome RollingDictationSession::finish(const RollingResult& result) {
  applyWaiting();
  const std::string tail = result.cleanedParts.empty() ? "" : result.cleanedParts.back();
  bool mayWrite = false;
  switch (writeMode_.kind) {
    case WriteMode::Case::inPlace: {
      const auto live = liveTextAfter(doc_.cleanedUntil);
      if (anchor() && !live.empty()) {
        const R::SentenceSpan span{spanLocation(), units(live), live, tail};
        if (swapSentence(span, "tail")) {
          if (!tail.empty()) doc_.cleaned.push_back(tail);
          doc_.cleanedUntil = std::numeric_limits<double>::infinity();
        } else {
          doc_.finish(tail);
        }
      } else {
        doc_.finish(tail);
      }
      settleTyping();
      mayWrite = true;
      break;
    }
    case WriteMode::Case::stopped:
      doc_.finish(tail);
      break;
    case WriteMode::Case::atStop:
    case WriteMode::Case::liveOnly: {
      const bool refocused = refocusTarget();
      if (!refocused && writeMode_.kind != WriteMode::Case::stopped) {
        writeMode_ = WriteMode::of(WriteMode::Case::stopped);
        setup_.log("after Stop: the dictation's app is no longer in front \u2014 nothing is typed or pasted");
      }
      doc_.finish(tail);
      if (refocused) {
        settleTyping();
        mayWrite = true;
      }
      break;
    }
  }

  const auto joined = joinedCleaned();
  bool inField = setup_.typesLive && inserter_.typed() == joined;
  std::string finalText = joined;
  const auto lowered = text::lowercased(setup_.mode);
  if ((lowered == "email" || lowered == "notes") && setup_.process) {
    const auto processed = setup_.process(setup_.vocabulary.apply(result.raw()), setup_.mode);
    if (!processed.text.empty()) {
      finalText = processed.text;
      // A pass that returns the joined text changes nothing: the field's state stands.
      if (processed.text != joined) {
        inField = false;
        if (writeMode_.kind == WriteMode::Case::inPlace && mayWrite && anchor() && !joined.empty()) {
          const R::SentenceSpan span{0, units(joined), joined, processed.text};
          inField = swapSentence(span, "final pass");
          if (inField) {
            doc_.cleaned = {processed.text};
            doc_.cleanedUntil = std::numeric_limits<double>::infinity();
          }
        }
      }
    }
  }
  std::optional<std::string> typed;
  if (!inserter_.typed().empty()) typed = inserter_.typed();

  if (writeMode_.kind == WriteMode::Case::atStop && mayWrite && !finalText.empty()) {
    const auto pasteText = isTerminal_ ? withoutLineBreaks(finalText) : finalText;
    const bool pasted = desktop_.pasteAtStop(pasteText, isTerminal_);
    inField = pasted;
    typed = pasted ? std::optional(pasteText) : std::nullopt;
  }
  setup_.log("finish: field " + std::string(writeModeLabel(writeMode_)) +
             ", holds the cleaned text: " + (inField ? "yes" : "no"));
  setup_.caption(finalText);
  return {finalText, inField, typed};
}

}  // namespace tessary::dictation
