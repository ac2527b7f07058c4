#include "Gemma4/Multimodal/Gemma4MultimodalRegistration.h"

#include "Core/Json/JsonText.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"
#include "Gemma4/Multimodal/Gemma4UnifiedMultimodalLLMModel.h"

namespace tessary::gemma4 {

void Gemma4MultimodalRegistration::registerModelTypes(bool multimodal) {
  Gemma4Registration::registerModelTypes(multimodal);
  if (!multimodal) return;
  ModelTypeRegistry& registry = ModelTypeRegistry::shared();
  registry.registerCreator("gemma4", [](const std::string& configJson) -> std::unique_ptr<LanguageModel> {
    return std::make_unique<Gemma4MultimodalLLMModel>(json::decode<Gemma4Config>(json::parse(configJson)));
  });
  registry.registerCreator("gemma4_unified",
                           [](const std::string& configJson) -> std::unique_ptr<LanguageModel> {
                             return std::make_unique<Gemma4UnifiedMultimodalLLMModel>(
                                 json::decode<Gemma4UnifiedConfig>(json::parse(configJson)));
                           });
}

}  // namespace tessary::gemma4
