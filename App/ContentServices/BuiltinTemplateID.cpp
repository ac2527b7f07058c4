#include "App/ContentServices/BuiltinTemplateID.h"

#include <openssl/sha.h>

#include <array>
#include <cstdio>

namespace tessary {

std::string builtinTemplateID(std::string_view name) {
  const std::string input = "tessary.template.builtin.v1:" + std::string(name);
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest.data());
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", digest[static_cast<std::size_t>(i)]);
    text += hex;
  }
  return text;
}

}  // namespace tessary
