// A word of rolling dictation: what the live recogniser or a re-hear heard,
// with its times in seconds from the first sample of the dictation.
#pragma once

#include <string>

namespace tessary {

struct RollingWord {
  std::string text;  // as recognised, punctuation attached
  double start = 0;
  double end = 0;
  bool offline = false;  // true for a word of a re-hear; only those are ever locked

  // Where a word sits relative to a time is decided by its middle.
  double mid() const { return (start + end) * 0.5; }

  bool operator==(const RollingWord&) const = default;
};

}  // namespace tessary
