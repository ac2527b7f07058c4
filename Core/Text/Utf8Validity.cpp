#include <unicode/utf8.h>

#include <cstdint>

#include "Core/Text/Text.h"

namespace tessary::text {

bool isWellFormedUTF8(std::string_view s) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int32_t>(s.size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace tessary::text
