#include "Modes/Catalogue/TemplateRunner.h"

namespace tessary {

std::string TemplateRunner::composePrompt(std::string_view templatePrompt, std::string_view text) {
  if (templatePrompt.empty()) return std::string(text);
  if (text.empty()) return std::string(templatePrompt);
  std::string prompt;
  prompt.reserve(templatePrompt.size() + 2 + text.size());
  prompt.append(templatePrompt).append("\n\n").append(text);
  return prompt;
}

TextStream TemplateRunner::run(const Template& templ, std::string_view text, TextEngine& engine) const {
  return engine.generate(composePrompt(templ.prompt, text));
}

}  // namespace tessary
