#include "App/DesignSystem/Tokens/ThemeTokens.h"

#include "Core/Text/Text.h"

namespace tessary::design::Theme::Sev {

SeverityPair pair(std::string_view dueState) {
  const std::string word = text::lowercased(dueState);
  if (word == "overdue") return overdue;
  if (word == "today") return today;
  if (word == "soon") return soon;
  if (word == "ok" || word == "resolved" || word == "done") return ok;
  return plain;
}

Colour dot(std::string_view dueState) {
  const std::string word = text::lowercased(dueState);
  if (word == "overdue") return Col::red;
  if (word == "today") return Col::amber;
  if (word == "soon") return Col::accent;
  return white(0.4);
}

}  // namespace tessary::design::Theme::Sev
