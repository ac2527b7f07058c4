#include "Modes/Catalogue/TemplateLookup.h"

#include <algorithm>

namespace tessary {

namespace {

template <class Case, class Field>
const Template* findFirst(std::span<const Template> templates, Field Case::*field, std::string_view key) {
  const auto found = std::ranges::find_if(templates, [&](const Template& candidate) {
    const Case* kind = candidate.kind.as<Case>();
    return kind != nullptr && kind->*field == key;
  });
  return found == templates.end() ? nullptr : &*found;
}

}  // namespace

const Template* findSummaryTemplate(std::span<const Template> templates, std::string_view category) {
  return findFirst(templates, &TemplateKind::Summary::category, category);
}

const Template* findCreateActionTemplate(std::span<const Template> templates, std::string_view type) {
  return findFirst(templates, &TemplateKind::CreateAction::type, type);
}

}  // namespace tessary
