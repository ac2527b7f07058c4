// The observable state of the current dictation, as the dictation pill shows
// it. (The sentences that refuse a second capture while dictation holds the
// microphone are the meeting lifecycle's `combinedBusyReason`.) Main thread
// only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessary::dictation {

struct DictationState {
  enum class Case { success, error, hidden, invoked, listening, transcribing };
  Case kind = Case::hidden;
  std::string text;  // success: what was delivered; error: the sentence shown

  static DictationState success(std::string t) { return {Case::success, std::move(t)}; }
  static DictationState error(std::string t) { return {Case::error, std::move(t)}; }
  static DictationState of(Case c) { return {c, {}}; }
  friend bool operator==(const DictationState& a, const DictationState& b) {
    if (a.kind != b.kind) return false;
    return (a.kind == Case::success || a.kind == Case::error) ? a.text == b.text : true;
  }
};

class DictationController {
 public:
  const DictationState& state() const { return state_; }
  void setState(DictationState state);
  const std::string& modeName() const { return modeName_; }
  void setModeName(std::string name);
  bool didFallBackToClipboard() const { return didFallBackToClipboard_; }
  void setDidFallBackToClipboard(bool value);

  // Clears the clipboard fallback, then publishes invoked and listening.
  void listen();
  // listening → transcribing; any other state stays.
  void beginTranscribing();

  // Told after every publication of a property.
  void observe(std::function<void()> changed) { observers_.push_back(std::move(changed)); }

 private:
  void publish();

  DictationState state_;
  std::string modeName_ = "Raw";
  bool didFallBackToClipboard_ = false;
  std::vector<std::function<void()>> observers_;
};

}  // namespace tessary::dictation
