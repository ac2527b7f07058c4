// Prompts of content actions from the built-in catalogue: the kind's template
// instruction, then the transcript under a "TRANSCRIPT:" line.
#pragma once

#include <string>
#include <vector>

#include "Core/Domain/Output.h"
#include "Core/Domain/Template.h"

namespace tessary {

class CataloguePromptBuilder {
 public:
  // The built-in summary categories (with the clinical formats) and create actions.
  CataloguePromptBuilder();
  CataloguePromptBuilder(std::vector<Template> summaries, std::vector<Template> creates)
      : summaries_(std::move(summaries)), creates_(std::move(creates)) {}

  // A kind without a catalogue template gets the pipeline's default text for
  // an empty transcript. "{targetLanguage}" is filled for translations only.
  std::string operator()(const OutputKind& kind, const std::string& transcript) const;

 private:
  std::vector<Template> summaries_;
  std::vector<Template> creates_;
};

}  // namespace tessary
