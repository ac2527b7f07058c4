// The two catalogue lists as values. Every text is compiled in: nothing is
// read from disk, so loading cannot fail.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "Core/Domain/Template.h"
#include "Modes/Catalogue/SummaryPrompts.h"

namespace tessary {

struct SummaryCatalog {
  std::vector<Template> categories;

  // `SummaryPrompts::buildCategories(clinicalFormats)`.
  static SummaryCatalog loadFromResources(std::span<const ClinicalSummaryFormat> clinicalFormats);

  // The first template for this category key, or null; see TemplateLookup.h.
  const Template* category(std::string_view key) const;
};

struct CreateCatalog {
  std::vector<Template> actions;

  // `CreatePrompts::buildActions()`.
  static CreateCatalog loadFromResources();

  // The first action of this type, or null; see TemplateLookup.h.
  const Template* action(std::string_view type) const;
};

}  // namespace tessary
