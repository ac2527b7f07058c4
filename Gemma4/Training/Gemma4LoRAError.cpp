#include "Gemma4/Training/Gemma4LoRAError.h"

#include <cstdio>
#include <string_view>

namespace tessary::gemma4 {

std::string percentEncodedPath(const std::filesystem::path& path) {
  constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/";
  std::string out;
  for (const unsigned char c : path.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       kAllowed.find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

Gemma4LoRAError Gemma4LoRAError::trainingFailed(const std::string& message) {
  return {Case::trainingFailed, "Echec de l'entrainement: " + message};
}

Gemma4LoRAError Gemma4LoRAError::adapterNotFound(const std::filesystem::path& location) {
  return {Case::adapterNotFound, "Adapter introuvable a " + percentEncodedPath(location)};
}

Gemma4LoRAError Gemma4LoRAError::incompatibleModel() {
  // The two roles a model must play: generating text and taking adapters.
  return {Case::incompatibleModel, "Le modele n'est pas compatible avec LoRA (doit conformer a LanguageModel + LoRAModel)"};
}

}  // namespace tessary::gemma4
