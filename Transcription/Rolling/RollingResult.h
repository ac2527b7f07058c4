// The outcome of one rolling dictation.
#pragma once

#include <string>
#include <vector>

namespace tessary {

struct RollingResult {
  std::vector<std::string> rawParts;      // locked parts in lock order, then the raw tail (maybe "")
  std::vector<std::string> cleanedParts;  // one cleaned text per raw part, same order
  double releaseWait = 0;                 // seconds from the start of release to the result

  // The non-empty parts joined with one space.
  std::string raw() const;
  std::string cleaned() const;

  bool operator==(const RollingResult&) const = default;
};

}  // namespace tessary
