#include "Core/Text/Graphemes.h"

#include <unicode/brkiter.h>

#include <memory>

#include "Core/Text/Text.h"
#include "Core/Text/Utf8Icu.h"

namespace tessary::text {
namespace detail {
namespace {

// Creating a character break iterator loads its rules; cloning the shared
// prototype is much cheaper, and each call iterates over its own clone.
const icu::BreakIterator* characterBreakPrototype() {
  static const std::unique_ptr<icu::BreakIterator> prototype = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return prototype.get();
}

}  // namespace

std::vector<std::size_t> graphemeBoundaries(std::string_view s, std::size_t limit) {
  std::vector<std::size_t> boundaries{0};
  if (s.empty()) return boundaries;
  const icu::BreakIterator* prototype = characterBreakPrototype();
  UTextPtr utext = openUtf8(s);
  std::unique_ptr<icu::BreakIterator> iterator(prototype ? prototype->clone() : nullptr);
  if (!iterator || !utext) {
    // Without ICU's rules every byte would be a guess; treat the text as one character.
    boundaries.push_back(s.size());
    return boundaries;
  }
  UErrorCode status = U_ZERO_ERROR;
  iterator->setText(utext.get(), status);
  if (U_FAILURE(status)) {
    boundaries.push_back(s.size());
    return boundaries;
  }
  iterator->first();
  while (boundaries.size() <= limit) {
    const int32_t next = iterator->next();
    if (next == icu::BreakIterator::DONE) break;
    boundaries.push_back(static_cast<std::size_t>(next));
  }
  return boundaries;
}

}  // namespace detail

std::size_t graphemeCount(std::string_view s) {
  return detail::graphemeBoundaries(s).size() - 1;
}

std::string graphemePrefix(std::string_view s, std::size_t count) {
  return graphemeSlice(s, 0, count);
}

std::string graphemeSlice(std::string_view s, std::size_t start, std::size_t length) {
  const std::size_t wanted = length > SIZE_MAX - start ? SIZE_MAX - 1 : start + length;
  const auto boundaries = detail::graphemeBoundaries(s, wanted);
  const std::size_t characters = boundaries.size() - 1;
  if (start >= characters) return {};
  const std::size_t end = std::min(wanted, characters);
  return std::string(s.substr(boundaries[start], boundaries[end] - boundaries[start]));
}

}  // namespace tessary::text
