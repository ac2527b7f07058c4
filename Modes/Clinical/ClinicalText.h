// Small text tests shared by the clinical-note code. Everything here works on
// UTF-8 and asks plain substring questions; letter, number and case questions
// go to ICU through Core's text module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::ClinicalNotePrompts::detail {

inline bool holds(std::string_view text, std::string_view phrase) {
  return text.find(phrase) != std::string_view::npos;
}

// Empty entries (the padding of fixed-size lists) are never held.
template <class List>
bool holdsAny(std::string_view text, const List& phrases) {
  for (std::string_view phrase : phrases) {
    if (!phrase.empty() && holds(text, phrase)) return true;
  }
  return false;
}

// The text between ASCII double quotes, as the record quotes a speaker.
inline std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Lower-cased (Unicode default mapping) with every U+2019 made an ASCII
// apostrophe, the form every quote test reads.
std::string lowerStraight(std::string_view text);

// Removes spaces and tabs (only those) from both ends.
std::string_view trimmingSpacesAndTabs(std::string_view text);

// The pieces between single spaces, empty pieces dropped.
std::vector<std::string_view> spaceWords(std::string_view text);

// All the pieces between `separator`s, empty ones included.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator);

// The pieces between line feeds, empty ones dropped.
std::vector<std::string_view> nonEmptyLines(std::string_view text);

// Parses an optionally signed run of ASCII decimal digits and nothing else;
// nothing on any other text or on overflow.
std::optional<std::int64_t> parseDecimal(std::string_view text);

// Letters are Unicode's alphabetic characters; numbers are characters with a
// Unicode numeric value (other scripts' digits and U+00BD included). A
// character (grapheme cluster) is judged by its first code point.
bool isLetterOrNumber(std::string_view character);
bool isNumber(std::string_view character);

// The characters (grapheme clusters) of `text`, in order.
std::vector<std::string_view> characters(std::string_view text);

}  // namespace tessary::ClinicalNotePrompts::detail
