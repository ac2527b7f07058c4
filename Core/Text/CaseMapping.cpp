#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "Core/Text/Graphemes.h"
#include "Core/Text/Text.h"
#include "Core/Text/Utf8Icu.h"

namespace tessary::text {
namespace {

// The root locale ("") keeps case mappings the same on every system language.
constexpr const char* kRootLocale = "";

template <class Mapping>
std::string mapped(std::string_view s, Mapping map) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
  UErrorCode status = U_ZERO_ERROR;
  map(detail::piece(s), sink, status);
  return U_SUCCESS(status) ? out : std::string(s);
}

std::string decomposedNFD(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return std::string(s);
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
  nfd->normalizeUTF8(0, detail::piece(s), sink, nullptr, status);
  return U_SUCCESS(status) ? out : std::string(s);
}

// The blocks of general-purpose combining diacritics (accents, cedillas,
// tildes, strokes and the like that Latin, Greek and Cyrillic letters carry).
bool isGeneralDiacritic(UChar32 c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

std::string withoutGeneralDiacritics(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && isGeneralDiacritic(c)) continue;
    out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

}  // namespace

std::string lowercased(std::string_view s) {
  return mapped(s, [](icu::StringPiece in, icu::ByteSink& sink, UErrorCode& status) {
    icu::CaseMap::utf8ToLower(kRootLocale, 0, in, sink, nullptr, status);
  });
}

std::string uppercased(std::string_view s) {
  return mapped(s, [](icu::StringPiece in, icu::ByteSink& sink, UErrorCode& status) {
    icu::CaseMap::utf8ToUpper(kRootLocale, 0, in, sink, nullptr, status);
  });
}

std::string caseFolded(std::string_view s) {
  // Folding can leave a sequence that composes (an "i" with a combining dot),
  // so the result is put back into NFC.
  return normalizedNFC(mapped(s, [](icu::StringPiece in, icu::ByteSink& sink, UErrorCode& status) {
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, in, sink, nullptr, status);
  }));
}

bool equalsCaseInsensitive(std::string_view a, std::string_view b) {
  return a == b || caseFolded(a) == caseFolded(b);
}

std::string folded(std::string_view s) {
  return normalizedNFC(withoutGeneralDiacritics(decomposedNFD(caseFolded(s))));
}

bool containsCaseInsensitive(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return false;
  const std::string text = caseFolded(haystack);
  const std::string wanted = caseFolded(needle);
  if (wanted.size() > text.size()) return false;
  if (text.find(wanted) == std::string::npos) return false;
  // A match must not cut a character apart (an emoji out of a family sequence,
  // a letter away from its combining mark).
  const auto boundaries = detail::graphemeBoundaries(text);
  const auto isBoundary = [&](std::size_t offset) {
    return std::binary_search(boundaries.begin(), boundaries.end(), offset);
  };
  for (auto at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
    if (isBoundary(at) && isBoundary(at + wanted.size())) return true;
  }
  return false;
}

}  // namespace tessary::text
