#include "Modes/Catalogue/Catalogs.h"

#include "Modes/Catalogue/CreatePrompts.h"
#include "Modes/Catalogue/TemplateLookup.h"

namespace tessary {

SummaryCatalog SummaryCatalog::loadFromResources(std::span<const ClinicalSummaryFormat> clinicalFormats) {
  return SummaryCatalog{SummaryPrompts::buildCategories(clinicalFormats)};
}

const Template* SummaryCatalog::category(std::string_view key) const {
  return findSummaryTemplate(categories, key);
}

CreateCatalog CreateCatalog::loadFromResources() {
  return CreateCatalog{CreatePrompts::buildActions()};
}

const Template* CreateCatalog::action(std::string_view type) const {
  return findCreateActionTemplate(actions, type);
}

}  // namespace tessary
