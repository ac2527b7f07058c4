#include "Pipelines/Content/WordCounts.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace tessary::longrecord {

std::int64_t whitespaceWordCount(std::string_view text) {
  std::int64_t count = 0;
  bool inWord = false;
  for (const char c : text) {
    const bool separator = c == ' ' || c == '\n' || c == '\t';
    if (!separator && !inWord) ++count;
    inWord = !separator;
  }
  return count;
}

std::vector<std::string_view> spaceWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::int64_t spaceWordCount(std::string_view text) {
  return static_cast<std::int64_t>(spaceWords(text).size());
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<std::int64_t> parseWholeDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > maxPositive + 1) return std::nullopt;
  if (magnitude == maxPositive + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> environmentWholeNumber(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return parseWholeDecimal(value);
}

}  // namespace tessary::longrecord
