#include "App/DesignSystem/Tokens/DisplayCoverage.h"

#include "Core/Text/Text.h"

namespace tessary::design {

bool canDisplay(std::u32string_view text, const Coverage& coverage) {
  if (!coverage) return false;
  for (char32_t scalar : text) {
    if (scalar < 0x20 || text::isWhitespaceOrNewline(scalar) || coverage(scalar)) continue;
    return false;
  }
  return true;
}

}  // namespace tessary::design
