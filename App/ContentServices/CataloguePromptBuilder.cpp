#include "App/ContentServices/CataloguePromptBuilder.h"

#include "Modes/Catalogue/CreatePrompts.h"
#include "Modes/Catalogue/SummaryPrompts.h"
#include "Modes/Catalogue/TemplateLookup.h"
#include "Modes/Clinical/ClinicalSummaryFormats.h"
#include "Pipelines/Content/ContentActionPipeline.h"

namespace tessary {

namespace {

std::string replacingAll(std::string text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

}  // namespace

CataloguePromptBuilder::CataloguePromptBuilder()
    : CataloguePromptBuilder(SummaryPrompts::buildCategories(ClinicalNotePrompts::summaryFormats()),
                             CreatePrompts::buildActions()) {}

std::string CataloguePromptBuilder::operator()(const OutputKind& kind, const std::string& transcript) const {
  const Template* found = nullptr;
  if (const auto* summary = kind.as<OutputKind::Summary>()) {
    found = findSummaryTemplate(summaries_, summary->category);
  } else if (kind.is<OutputKind::Translation>()) {
    found = findCreateActionTemplate(creates_, "translate");
  } else {
    found = findCreateActionTemplate(creates_, kind.as<OutputKind::Create>()->type);
  }
  std::string base = found ? found->prompt : ContentActionPipeline::defaultPromptBuilder(kind, "");
  if (const auto* translation = kind.as<OutputKind::Translation>()) {
    base = replacingAll(std::move(base), CreatePrompts::targetLanguagePlaceholder,
                        translation->language.rawValue());
  }
  return base + "\n\nTRANSCRIPT:\n" + transcript;
}

}  // namespace tessary
