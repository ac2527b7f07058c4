// Commits the index row of a generated output whose file is already in the
// vault, and takes the file away again when the row is refused, so a refused
// commit leaves no orphan file. Never throws.
#pragma once

#include <optional>
#include <string>

#include "Core/Domain/Output.h"
#include "Core/Domain/SourceSnapshot.h"

namespace tessary::docops {

struct DerivedCommit {
  struct Result {
    enum class Case { rolledBack, leftBehind, committed };
    Case kind = Case::committed;
    std::string path;          // leftBehind
    std::string commitError;   // rolledBack, leftBehind
    std::string cleanupError;  // leftBehind

    static Result committed() { return {}; }
    static Result rolledBack(std::string commitError) { return {Case::rolledBack, {}, std::move(commitError), {}}; }
    static Result leftBehind(std::string path, std::string commitError, std::string cleanupError) {
      return {Case::leftBehind, std::move(path), std::move(commitError), std::move(cleanupError)};
    }
    bool isCommitted() const { return kind == Case::committed; }
    bool operator==(const Result&) const = default;
  };

  static Result commit(const Output& output, const std::optional<SourceSnapshot>& ifCurrent);
};

}  // namespace tessary::docops
