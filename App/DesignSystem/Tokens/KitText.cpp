#include "App/DesignSystem/Tokens/KitText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Core/Text/Text.h"

namespace tessary::design {

namespace {

// The first character (grapheme) of each of the first two pieces of `name`
// split at U+0020, each passed through `each`.
template <class Each>
std::string firstCharacters(std::string_view name, Each each) {
  std::string joined;
  int taken = 0;
  std::size_t at = 0;
  while (taken < 2 && at < name.size()) {
    const std::size_t end = std::min(name.find(' ', at), name.size());
    if (end > at) {
      joined += each(text::graphemePrefix(name.substr(at, end - at), 1));
      ++taken;
    }
    at = end + 1;
  }
  return joined;
}

}  // namespace

std::string kitInitials(std::string_view name) {
  return firstCharacters(name, [](const std::string& c) { return text::uppercased(c); });
}

std::string kitAvatarInitials(std::string_view name) {
  std::string initials = kitInitials(name);
  return initials.empty() ? "?" : initials;
}

std::string themeAvatarInitials(std::string_view name) {
  const std::string joined = firstCharacters(name, [](const std::string& c) { return c; });
  return joined.empty() ? "?" : text::uppercased(joined);
}

int avatarPaletteIndex(std::string_view initials) {
  std::uint64_t h = 5381;
  for (unsigned char byte : initials) h = h * 33 + byte;
  return static_cast<int>(h % 6);
}

std::string gutterText(long long n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld", n);
  return buffer;
}

}  // namespace tessary::design
