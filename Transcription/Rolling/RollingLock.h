// The lock of rolling dictation: how far re-heard sentences are final, and the
// latest boundary a step was taken at. It only ever moves forward.
#pragma once

#include <optional>
#include <vector>

#include "Transcription/Rolling/RollingWord.h"

namespace tessary {

class RollingLock {
 public:
  // `openSentences`: how many sentences at the end of the text are never locked.
  explicit RollingLock(int openSentences) : openSentences_(openSentences) {}

  int openSentences() const { return openSentences_; }
  double frozenUntil() const { return frozenUntil_; }          // end of the last locked word
  double frozenLastStart() const { return frozenLastStart_; }  // start of the last locked word
  double lastBoundary() const { return lastBoundary_; }

  // A step at a pause or a sentence end: the later of the two that are newer
  // than the last boundary becomes the boundary and is returned; none when
  // neither is newer.
  std::optional<double> step(std::optional<double> pause, std::optional<double> sentenceEnd);

  // Locks the complete sentences of the re-heard words up to `boundary`,
  // followed by the live words after it, except the last `openSentences`;
  // stops at the first sentence that holds a live word. Returns the words just
  // locked (empty when none).
  std::vector<RollingWord> apply(const std::vector<RollingWord>& offline, double boundary,
                                 const std::vector<RollingWord>& live);

  // The words after the locked region.
  std::vector<RollingWord> tail(const std::vector<RollingWord>& words) const;

  // The end of the latest word that ends a sentence, the last word excluded
  // (it may still grow); none for fewer than two words.
  static std::optional<double> sentenceBoundary(const std::vector<RollingWord>& live);

  bool operator==(const RollingLock&) const = default;

 private:
  bool isAfterLocked(const RollingWord& word) const;

  int openSentences_;
  double frozenUntil_ = 0.0;
  double frozenLastStart_ = -1.0;
  double lastBoundary_ = 0.0;
};

}  // namespace tessary
