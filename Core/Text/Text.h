// Unicode text helpers. All user text is UTF-8; "characters" are grapheme
// clusters and "white space" is Unicode's, never <cctype>'s.
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace tessary::text {

// --- White space -----------------------------------------------------------
// White space is the Unicode space separators (Zs, U+00A0 included) and the
// tab; line breaks are U+000A to U+000D, U+0085, U+2028 and U+2029.

bool isWhitespace(char32_t c);
bool isWhitespaceOrNewline(char32_t c);

// Removes white space (not line breaks) from both ends.
std::string trimmingWhitespace(std::string_view s);

// Removes Unicode white space and line breaks from both ends.
std::string trimmingWhitespaceAndNewlines(std::string_view s);

// True when the text is empty or holds only white space and line breaks.
bool isBlank(std::string_view s);

// True when every byte sequence is well-formed UTF-8 (no stray, overlong or
// surrogate sequences, nothing cut off at the end).
bool isWellFormedUTF8(std::string_view s);

// --- Normalisation ---------------------------------------------------------

// The text in Unicode normalisation form C (canonical composition).
std::string normalizedNFC(std::string_view s);

// True when the two texts are canonically equivalent.
bool equalNFC(std::string_view a, std::string_view b);

// --- Grapheme clusters (the system's "characters") ---------------------------

std::size_t graphemeCount(std::string_view s);

// The first `count` characters; the whole text when it has fewer.
std::string graphemePrefix(std::string_view s, std::size_t count);

// Up to `length` characters from character `start`; empty when `start` lies
// past the end.
std::string graphemeSlice(std::string_view s, std::size_t start, std::size_t length);

// --- Case ------------------------------------------------------------------
// Full Unicode case mappings, the same on every system language ("ß" upper-
// cases to "SS").

std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// Unicode full case folding followed by NFC: two texts that differ only in
// letter case fold to the same text.
std::string caseFolded(std::string_view s);

// Equal apart from letter case; canonically equivalent texts are equal.
bool equalsCaseInsensitive(std::string_view a, std::string_view b);

// Case folding plus removal of diacritics ("José Ñúñez" and "jose nunez" fold
// alike). Only the general-purpose combining diacritics are dropped, so scripts
// whose vowel signs are combining marks keep their meaning.
std::string folded(std::string_view s);

// True when `needle` occurs in `haystack` apart from letter case, starting and
// ending on character boundaries. An empty needle is never found.
bool containsCaseInsensitive(std::string_view haystack, std::string_view needle);

// --- Collation -------------------------------------------------------------
// Ordered by the user's locale (root order when the locale is C/POSIX or has
// no collation of its own).

std::weak_ordering localizedCompare(std::string_view a, std::string_view b);

// As `localizedCompare`, ignoring letter case (accents still count).
std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

// --- Dates -----------------------------------------------------------------

enum class DateStyle { medium, full };

// The day of `unixSeconds` in the user's locale and time zone, in ICU's date
// style ("Dec 17, 2026"; "Thursday, December 17, 2026"); empty when ICU has no
// formatter for the locale.
std::string localizedDate(double unixSeconds, DateStyle style);

}  // namespace tessary::text
