#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "App/Search/PeopleSearch.h"
#include "Core/Text/Graphemes.h"
#include "Core/Text/Text.h"

namespace tessary::PeopleSearch {
namespace {

// A text folded for case and accents one character at a time, so that an
// occurrence in the folded text can be traced back to the characters it
// starts and ends on.
struct FoldedCharacters {
  std::vector<std::string_view> characters;
  std::vector<std::size_t> starts;  // where each character begins in `folded`, then folded.size()
  std::string folded;
};

FoldedCharacters foldCharacters(std::string_view s) {
  FoldedCharacters out;
  const auto bounds = text::detail::graphemeBoundaries(s);
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const auto character = s.substr(bounds[i], bounds[i + 1] - bounds[i]);
    out.characters.push_back(character);
    out.starts.push_back(out.folded.size());
    const auto byte = static_cast<unsigned char>(character[0]);
    if (character.size() == 1 && byte < 0x80) {
      out.folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    } else {
      out.folded += text::folded(character);
    }
  }
  out.starts.push_back(out.folded.size());
  return out;
}

// A letter or a number by the Unicode properties of its first code point.
bool isLetterOrNumber(std::string_view character) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(character.data());
  std::int32_t at = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, at, static_cast<std::int32_t>(character.size()), c);
  if (c < 0) return false;
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

std::optional<Position> position(std::string_view query, std::string_view fieldText) {
  const std::string trimmed = text::trimmingWhitespaceAndNewlines(fieldText);
  if (trimmed.empty()) return std::nullopt;
  const std::string wanted = foldCharacters(query).folded;
  if (wanted.empty()) return std::nullopt;
  const FoldedCharacters field = foldCharacters(trimmed);
  const auto& starts = field.starts;
  // An occurrence starts on character i and ends on a character boundary; a
  // character that folds to nothing starts none.
  auto occursAt = [&](std::size_t i) {
    if (starts[i + 1] == starts[i]) return false;
    if (field.folded.compare(starts[i], wanted.size(), wanted) != 0) return false;
    return std::binary_search(starts.begin(), starts.end(), starts[i] + wanted.size());
  };
  const std::size_t count = field.characters.size();
  std::size_t first = 0;
  while (first < count && !occursAt(first)) ++first;
  if (first == count) return std::nullopt;
  if (field.folded == wanted) return Position::exact;
  if (first == 0) return Position::prefix;
  for (std::size_t i = first; i < count; ++i) {
    if (occursAt(i) && !isLetterOrNumber(field.characters[i - 1])) return Position::wordPrefix;
  }
  return Position::substring;
}

}  // namespace tessary::PeopleSearch
