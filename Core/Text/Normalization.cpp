#include <unicode/normalizer2.h>

#include "Core/Text/Text.h"
#include "Core/Text/Utf8Icu.h"

namespace tessary::text {

std::string normalizedNFC(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(s);
  if (nfc->isNormalizedUTF8(detail::piece(s), status) && U_SUCCESS(status)) return std::string(s);
  status = U_ZERO_ERROR;
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
  nfc->normalizeUTF8(0, detail::piece(s), sink, nullptr, status);
  return U_SUCCESS(status) ? out : std::string(s);
}

bool equalNFC(std::string_view a, std::string_view b) {
  return a == b || normalizedNFC(a) == normalizedNFC(b);
}

}  // namespace tessary::text
