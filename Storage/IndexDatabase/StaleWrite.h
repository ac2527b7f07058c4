// The refusals of the freshness contract: `StaleWrite` for a guarded write
// whose document changed, vanished or is being deleted, and
// `StaleGenerationError` for a rebuild of retrieval rows whose document
// generation moved on.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace tessary::indexdb {

class StaleWrite : public std::exception {
 public:
  enum class Case { documentUnavailable, transcriptChanged, revisionUnreadable };

  static StaleWrite documentUnavailable(std::string text) {
    return {Case::documentUnavailable, std::move(text)};
  }
  static StaleWrite transcriptChanged(std::string text) { return {Case::transcriptChanged, std::move(text)}; }
  static StaleWrite revisionUnreadable(std::string text) {
    return {Case::revisionUnreadable, std::move(text)};
  }

  // The sentences, exactly as the user sees them.
  static constexpr const char* kNoLongerHere = "That recording is no longer here.";
  static constexpr const char* kBeingDeleted = "That recording is being deleted.";
  static constexpr const char* kDeletedWhileRunning = "That recording was deleted while this was running.";
  static constexpr const char* kTranscriptChanged =
      "The transcript changed while this was running, so the result wasn't saved.";
  static constexpr const char* kStateUnreadable =
      "That recording's state couldn't be read, so nothing was changed.";
  static constexpr const char* kRevisionUnreadable =
      "That transcript's revision couldn't be read, so nothing was changed.";

  Case kind() const noexcept { return case_; }
  // The complete sentence for the user; the error has no other description.
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

  friend bool operator==(const StaleWrite& a, const StaleWrite& b) {
    return a.case_ == b.case_ && a.text_ == b.text_;
  }

 private:
  StaleWrite(Case kind, std::string text) : case_(kind), text_(std::move(text)) {}

  Case case_;
  std::string text_;
};

// A rebuild of generation-stamped rows found the document at another
// generation (or gone: `current` absent).
class StaleGenerationError : public std::exception {
 public:
  StaleGenerationError(std::int64_t expected, std::optional<std::int64_t> current);

  std::int64_t expected;
  std::optional<std::int64_t> current;

  // For logs only; the error carries no sentence for the user.
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const StaleGenerationError& a, const StaleGenerationError& b) {
    return a.expected == b.expected && a.current == b.current;
  }

 private:
  std::string description_;
};

}  // namespace tessary::indexdb
