// Registration of the Gemma 4 model types with the multimodal models: the
// text library registers the four types, and with `multimodal` this one
// replaces "gemma4" and "gemma4_unified" by the multimodal creators.
#pragma once

namespace tessary::gemma4 {

struct Gemma4MultimodalRegistration {
  Gemma4MultimodalRegistration() = delete;
  // With `multimodal`: "gemma4" decodes a Gemma4Config into a
  // Gemma4MultimodalLLMModel and "gemma4_unified" a Gemma4UnifiedConfig into
  // a Gemma4UnifiedMultimodalLLMModel. Without it, the text-only creators.
  static void registerModelTypes(bool multimodal);
};

}  // namespace tessary::gemma4
