#include "Modes/Clinical/ClinicalText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <limits>

#include "Core/Text/Graphemes.h"
#include "Core/Text/Text.h"

namespace tessary::ClinicalNotePrompts::detail {

namespace {

constexpr std::string_view kRightSingleQuote = "\u2019";

char32_t firstCodePoint(std::string_view character) {
  if (character.empty()) return 0;
  int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), offset, static_cast<int32_t>(character.size()),
          c);
  return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

}  // namespace

std::string lowerStraight(std::string_view text) {
  std::string lowered = text::lowercased(text);
  std::string out;
  out.reserve(lowered.size());
  for (std::size_t i = 0; i < lowered.size();) {
    if (std::string_view(lowered).substr(i).starts_with(kRightSingleQuote)) {
      out.push_back('\'');
      i += kRightSingleQuote.size();
    } else {
      out.push_back(lowered[i++]);
    }
  }
  return out;
}

std::string_view trimmingSpacesAndTabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string_view> spaceWords(std::string_view text) {
  std::vector<std::string_view> words;
  for (auto piece : splitKeepingEmpty(text, ' ')) {
    if (!piece.empty()) words.push_back(piece);
  }
  return words;
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (auto piece : splitKeepingEmpty(text, '\n')) {
    if (!piece.empty()) lines.push_back(piece);
  }
  return lines;
}

std::optional<std::int64_t> parseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Read as unsigned so that the most negative value still parses.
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

bool isNumber(std::string_view character) {
  return u_getIntPropertyValue(static_cast<UChar32>(firstCodePoint(character)), UCHAR_NUMERIC_TYPE) !=
         U_NT_NONE;
}

bool isLetterOrNumber(std::string_view character) {
  const auto c = static_cast<UChar32>(firstCodePoint(character));
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || isNumber(character);
}

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> result;
  const auto bounds = text::detail::graphemeBoundaries(text);
  for (std::size_t i = 1; i < bounds.size(); ++i) {
    result.push_back(text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]));
  }
  return result;
}

}  // namespace tessary::ClinicalNotePrompts::detail
