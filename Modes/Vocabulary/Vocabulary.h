// The user's vocabulary: rules that say "when I say this, write that", and the
// immutable snapshot that applies them to transcripts as whole-word,
// case-insensitive replacements.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Domain/Segment.h"

namespace tessary {

struct VocabularyRule {
  std::string trigger;      // what the user says
  std::string replacement;  // what is written instead, exactly as stored

  VocabularyRule(std::string trigger, std::string replacement)
      : trigger(std::move(trigger)), replacement(std::move(replacement)) {}

  // Trimmed of white space and line breaks, then lower-cased. The snapshot
  // does not use it: it folds triggers character by character.
  static std::string normalize(std::string_view text);

  bool operator==(const VocabularyRule&) const = default;
};

// A rule list compiled once. Copies share the compiled form, so a snapshot is
// cheap to pass around and safe to use from any thread.
class VocabularySnapshot {
 public:
  explicit VocabularySnapshot(std::vector<VocabularyRule> rules);

  // An empty rule list (applies nothing).
  static const VocabularySnapshot& none();
  // Applies nothing and tells callers the user's vocabulary could not be read.
  static const VocabularySnapshot& unavailable();

  // The rules as passed in, blank ones included, in their order.
  const std::vector<VocabularyRule>& rules() const noexcept;
  bool isAvailable() const noexcept;
  // 64 lowercase hex digits naming the rule set and its availability.
  const std::string& identity() const noexcept;
  // True when no rule has a non-blank trigger.
  bool isEmpty() const noexcept;

  std::string apply(std::string_view text) const;
  // Copies of the segments with only `text` rewritten (word timings keep what was heard).
  std::vector<Segment> apply(std::span<const Segment> segments) const;

  // Same rules in the same order and the same availability.
  friend bool operator==(const VocabularySnapshot& a, const VocabularySnapshot& b);

 private:
  struct State;
  VocabularySnapshot(std::vector<VocabularyRule> rules, bool isAvailable);

  std::shared_ptr<const State> state_;
};

// The snapshot's replacements as free operations, for callers that hold a snapshot by reference.
struct VocabReplacer {
  VocabReplacer() = delete;
  static std::string apply(const VocabularySnapshot& snapshot, std::string_view text) {
    return snapshot.apply(text);
  }
  static std::vector<Segment> apply(const VocabularySnapshot& snapshot, std::span<const Segment> segments) {
    return snapshot.apply(segments);
  }
};

}  // namespace tessary
