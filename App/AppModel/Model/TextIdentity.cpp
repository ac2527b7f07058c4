#include <unicode/normalizer2.h>

#include <functional>

#include "App/AppModel/Model/ValueEquality.h"
#include "Core/Text/Text.h"

namespace tessary::app {
namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool isNFC(std::string_view s) {
  if (isAscii(s)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
  const bool normalized = nfc->isNormalized(text, status);
  return U_SUCCESS(status) && normalized;
}

}  // namespace

bool textEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isNFC(a) && isNFC(b)) return false;
  return text::equalNFC(a, b);
}

std::size_t textHash(std::string_view s) {
  if (isNFC(s)) return std::hash<std::string_view>{}(s);
  return std::hash<std::string>{}(text::normalizedNFC(s));
}

}  // namespace tessary::app
