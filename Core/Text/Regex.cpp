#include "Core/Text/Regex.h"

#include <unicode/regex.h>
#include <unicode/utypes.h>

#include "Core/Text/Utf8Icu.h"

namespace tessary::text {

struct Regex::Compiled {
  std::string pattern;
  std::unique_ptr<icu::RegexPattern> icuPattern;
  std::size_t groupCount = 0;
};

namespace {

uint32_t icuFlags(const RegexOptions& options) {
  uint32_t flags = 0;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.allowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
  if (options.ignoreMetacharacters) flags |= UREGEX_LITERAL;
  if (options.dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  if (options.anchorsMatchLines) flags |= UREGEX_MULTILINE;
  if (options.useUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
  if (options.useUnicodeWordBoundaries) flags |= UREGEX_UWORD;
  return flags;
}

std::unique_ptr<icu::RegexMatcher> newMatcher(const icu::RegexPattern& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
  if (U_FAILURE(status)) matcher.reset();
  return matcher;
}

RegexMatch currentMatch(const icu::RegexMatcher& matcher, std::string_view text) {
  RegexMatch match;
  const int32_t groupCount = matcher.groupCount();
  match.groups.reserve(static_cast<std::size_t>(groupCount) + 1);
  for (int32_t group = 0; group <= groupCount; ++group) {
    UErrorCode status = U_ZERO_ERROR;
    const int64_t begin = matcher.start64(group, status);
    const int64_t end = matcher.end64(group, status);
    if (U_FAILURE(status) || begin < 0 || end < begin) {
      match.groups.emplace_back(std::nullopt);
      continue;
    }
    const auto b = static_cast<std::size_t>(begin);
    const auto e = static_cast<std::size_t>(end);
    match.groups.emplace_back(RegexGroup{b, e, std::string(text.substr(b, e - b))});
  }
  return match;
}

// Runs `onMatch` for each match in order until it returns false.
template <class OnMatch>
void forEachMatch(const icu::RegexPattern& pattern, std::string_view text, OnMatch onMatch) {
  auto utext = detail::openUtf8(text);
  auto matcher = newMatcher(pattern);
  if (!utext || !matcher) return;
  UErrorCode status = U_ZERO_ERROR;
  matcher->reset(utext.get());
  while (matcher->find(status) && U_SUCCESS(status)) {
    if (!onMatch(currentMatch(*matcher, text))) break;
  }
}

}  // namespace

Regex::Regex(std::string_view pattern, RegexOptions options) {
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = std::string(pattern);
  UParseError where{};
  UErrorCode status = U_ZERO_ERROR;
  compiled->icuPattern.reset(
      icu::RegexPattern::compile(detail::toUnicode(pattern), icuFlags(options), where, status));
  if (U_FAILURE(status) || !compiled->icuPattern) {
    std::string message =
        "The regular expression \"" + compiled->pattern + "\" is invalid (" + u_errorName(status);
    if (where.offset >= 0) message += " at character " + std::to_string(where.offset);
    message += ")";
    throw RegexError(message, compiled->pattern);
  }
  if (auto matcher = newMatcher(*compiled->icuPattern)) {
    compiled->groupCount = static_cast<std::size_t>(matcher->groupCount());
  }
  compiled_ = std::move(compiled);
}

const std::string& Regex::pattern() const noexcept {
  return compiled_->pattern;
}

std::size_t Regex::captureGroupCount() const noexcept {
  return compiled_->groupCount;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
  std::optional<RegexMatch> first;
  forEachMatch(*compiled_->icuPattern, text, [&](RegexMatch match) {
    first = std::move(match);
    return false;
  });
  return first;
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
  std::vector<RegexMatch> matches;
  forEachMatch(*compiled_->icuPattern, text, [&](RegexMatch match) {
    matches.push_back(std::move(match));
    return true;
  });
  return matches;
}

std::string Regex::replacingAll(std::string_view text, std::string_view replacementTemplate) const {
  const icu::UnicodeString input = detail::toUnicode(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->icuPattern->matcher(input, status));
  if (U_FAILURE(status)) {
    throw RegexError("The regular expression \"" + compiled_->pattern + "\" could not be run (" +
                         u_errorName(status) + ")",
                     compiled_->pattern);
  }
  const icu::UnicodeString result = matcher->replaceAll(detail::toUnicode(replacementTemplate), status);
  if (U_FAILURE(status)) {
    throw RegexError("The replacement template \"" + std::string(replacementTemplate) +
                         "\" is invalid for \"" + compiled_->pattern + "\" (" + u_errorName(status) + ")",
                     compiled_->pattern);
  }
  return detail::toUtf8(result);
}

std::string Regex::escapedPattern(std::string_view literal) {
  // A backslash before any ASCII punctuation makes it literal in ICU;
  // letters, digits and non-ASCII text are literal already.
  std::string out;
  out.reserve(literal.size() * 2);
  for (const char c : literal) {
    const bool punctuation =
        (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
    if (punctuation) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string Regex::escapedTemplate(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() + 4);
  for (const char c : literal) {
    if (c == '\\' || c == '$') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace tessary::text
