// Finding a template of a list by its kind. Keys compare exactly (no case
// folding, no trimming) and the first match wins, so a built-in template
// listed before a user's template of the same kind is the one found.
#pragma once

#include <span>
#include <string_view>

#include "Core/Domain/Template.h"

namespace tessary {

// The first summary template of `templates` for this category key, or null.
// The pointer is into `templates`.
const Template* findSummaryTemplate(std::span<const Template> templates, std::string_view category);

// The first create-action template of `templates` of this type, or null.
const Template* findCreateActionTemplate(std::span<const Template> templates, std::string_view type);

}  // namespace tessary
