// A compiled ICU regular expression over UTF-8 text. Compile once and reuse:
// a `Regex` is immutable, cheap to copy, and safe to use from several threads
// (every call makes its own matcher). Offsets are UTF-8 byte offsets into the
// text that was searched.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::text {

struct RegexOptions {
  bool caseInsensitive = false;
  bool allowCommentsAndWhitespace = false;
  bool ignoreMetacharacters = false;  // the pattern is literal text
  bool dotMatchesLineSeparators = false;
  bool anchorsMatchLines = false;  // ^ and $ match at every line
  bool useUnixLineSeparators = false;
  bool useUnicodeWordBoundaries = false;
};

// A pattern that does not compile, or a replacement template that names a
// group the pattern does not have.
class RegexError : public std::runtime_error {
 public:
  RegexError(const std::string& message, std::string pattern)
      : std::runtime_error(message), pattern_(std::move(pattern)) {}
  const std::string& pattern() const noexcept { return pattern_; }

 private:
  std::string pattern_;
};

struct RegexGroup {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;

  friend bool operator==(const RegexGroup&, const RegexGroup&) = default;
};

struct RegexMatch {
  // Index 0 is the whole match; a group that took no part in it is empty.
  std::vector<std::optional<RegexGroup>> groups;

  const RegexGroup& whole() const { return *groups.front(); }
  // The text of group `index`, or nothing when it did not take part.
  std::optional<std::string> group(std::size_t index) const {
    if (index >= groups.size() || !groups[index]) return std::nullopt;
    return groups[index]->text;
  }
};

class Regex {
 public:
  // Throws RegexError naming the pattern, ICU's reason and the offset.
  explicit Regex(std::string_view pattern, RegexOptions options = {});

  const std::string& pattern() const noexcept;
  std::size_t captureGroupCount() const noexcept;

  std::optional<RegexMatch> firstMatch(std::string_view text) const;
  std::vector<RegexMatch> allMatches(std::string_view text) const;
  bool matchesAnywhere(std::string_view text) const { return firstMatch(text).has_value(); }

  // Replaces every match by `replacementTemplate`, in which "$n" stands for
  // group n and a backslash quotes the next character. Throws RegexError when
  // the template is malformed or names a group the pattern lacks.
  std::string replacingAll(std::string_view text, std::string_view replacementTemplate) const;

  // `literal` quoted so that it matches only itself as a pattern.
  static std::string escapedPattern(std::string_view literal);
  // `literal` quoted so that it is inserted unchanged as a replacement template.
  static std::string escapedTemplate(std::string_view literal);

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace tessary::text
