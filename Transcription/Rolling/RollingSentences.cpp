#include "Transcription/Rolling/RollingSentences.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "Core/Text/Graphemes.h"
#include "Core/Text/Regex.h"
#include "Core/Text/Text.h"

namespace tessary::RollingSentences {
namespace {

// A terminal mark followed only by closers, up to the end of the word.
const text::Regex& terminalMark() {
  static const text::Regex regex("[.?!][\"'\u201D\u2019)\\]]*$");
  return regex;
}

// Closing quotes, apostrophes and brackets that may surround a word.
constexpr std::array<std::string_view, 6> kClosers = {"\"", "'", "\u201D", "\u2019", ")", "]"};

constexpr std::array<std::string_view, 22> kAbbreviations = {
    "mr.",  "mrs.", "ms.",  "dr.",  "st.", "jr.", "sr.",  "prof.",   "vs.",   "etc.", "e.g.",
    "i.e.", "no.",  "inc.", "ltd.", "co.", "mt.", "ave.", "approx.", "dept.", "fig.", "est."};

std::string_view trimmingClosers(std::string_view s) {
  for (bool trimmed = true; trimmed && !s.empty();) {
    trimmed = false;
    for (auto closer : kClosers) {
      if (s.starts_with(closer)) {
        s.remove_prefix(closer.size());
        trimmed = true;
      }
      if (s.ends_with(closer)) {
        s.remove_suffix(closer.size());
        trimmed = true;
      }
    }
  }
  return s;
}

UChar32 firstScalar(std::string_view character) {
  UChar32 c = U_SENTINEL;
  int32_t offset = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), offset, static_cast<int32_t>(character.size()),
          c);
  return c;
}

bool isSingleScalar(std::string_view character) {
  UChar32 c = U_SENTINEL;
  int32_t offset = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), offset, static_cast<int32_t>(character.size()),
          c);
  return static_cast<std::size_t>(offset) == character.size();
}

// A character is a letter when its first scalar is alphabetic.
bool isLetter(std::string_view character) {
  const UChar32 c = firstScalar(character);
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool isNumber(std::string_view character) {
  const UChar32 c = firstScalar(character);
  return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Lowercase: a lowercase scalar, or a cluster that lowercasing leaves alone
// while uppercasing changes it ("é" written with a combining accent).
bool isLowercase(std::string_view character) {
  const UChar32 c = firstScalar(character);
  if (c < 0) return false;
  if (isSingleScalar(character) && u_hasBinaryProperty(c, UCHAR_LOWERCASE)) return true;
  return text::lowercased(character) == character && text::uppercased(character) != character;
}

// The characters (grapheme clusters) of a text.
std::vector<std::string_view> characters(std::string_view s) {
  const auto bounds = text::detail::graphemeBoundaries(s);
  std::vector<std::string_view> out;
  for (std::size_t i = 1; i < bounds.size(); ++i)
    out.push_back(s.substr(bounds[i - 1], bounds[i] - bounds[i - 1]));
  return out;
}

}  // namespace

bool endsSentence(std::string_view word) {
  if (!terminalMark().matchesAnywhere(word)) return false;
  const std::string lowered = text::lowercased(word);
  const std::string_view key = trimmingClosers(lowered);
  for (auto abbreviation : kAbbreviations) {
    if (key == abbreviation) return false;
  }
  const auto chars = characters(key);
  if (chars.size() == 2 && isLetter(chars[0]) && chars[1] == ".") return false;  // a single initial
  return true;
}

bool continuesSentence(std::string_view word) {
  for (auto character : characters(word)) {
    if (isLetter(character)) return isLowercase(character);
    if (isNumber(character)) return false;
  }
  return false;
}

std::vector<std::vector<RollingWord>> split(const std::vector<RollingWord>& words) {
  std::vector<std::vector<RollingWord>> sentences;
  std::vector<RollingWord> current;
  for (std::size_t i = 0; i < words.size(); ++i) {
    current.push_back(words[i]);
    const bool last = i + 1 == words.size();
    if (endsSentence(words[i].text) && (last || !continuesSentence(words[i + 1].text))) {
      sentences.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) sentences.push_back(std::move(current));
  return sentences;
}

std::string join(const std::vector<RollingWord>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i].text;
  }
  return out;
}

}  // namespace tessary::RollingSentences
