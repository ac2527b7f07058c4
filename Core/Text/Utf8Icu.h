// Internal bridges between UTF-8 views and ICU.
#pragma once

#include <unicode/bytestream.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>
#include <string>
#include <string_view>

namespace tessary::text::detail {

inline icu::StringPiece piece(std::string_view s) {
  return icu::StringPiece(s.data(), static_cast<int32_t>(s.size()));
}

inline icu::UnicodeString toUnicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(piece(s));
}

inline std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

// A UTF-8 UText over `s`: its native indices are byte offsets into `s`.
// Returns null when ICU refuses (only on allocation failure).
inline UTextPtr openUtf8(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  UText* t = utext_openUTF8(nullptr, s.empty() ? "" : s.data(), static_cast<int64_t>(s.size()), &status);
  if (U_FAILURE(status)) {
    utext_close(t);
    return nullptr;
  }
  return UTextPtr(t);
}

}  // namespace tessary::text::detail
