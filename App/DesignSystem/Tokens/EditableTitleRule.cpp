#include "App/DesignSystem/Tokens/EditableTitleRule.h"

#include "Core/Text/Text.h"

namespace tessary::design {

std::optional<std::string> editableTitleCommit(std::string_view draft, std::string_view text) {
  std::string candidate = text::trimmingWhitespaceAndNewlines(std::string(draft));
  if (candidate.empty() || candidate == text) return std::nullopt;
  return candidate;
}

}  // namespace tessary::design
