// The built-in create actions: new texts made from a transcript (a report, an
// e-mail, a to-do list, a translation, ...).
#pragma once

#include <string_view>
#include <vector>

#include "Core/Domain/Template.h"

namespace tessary::CreatePrompts {

// Left in the prompts as they are; the caller fills them when it builds a prompt.
inline constexpr std::string_view customPromptPlaceholder = "{customPrompt}";
inline constexpr std::string_view targetLanguagePlaceholder = "{targetLanguage}";

// The 8 create-action templates in their fixed order, built afresh on every call.
std::vector<Template> buildActions();

}  // namespace tessary::CreatePrompts
