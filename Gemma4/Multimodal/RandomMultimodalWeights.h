// Seeded random weights for whole multimodal models, keyed as the sanitised
// checkpoint: the text stack, the towers their configuration names and the
// embedders that project them into the text width.
#pragma once

#include <cstdint>

#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/Config/Gemma4UnifiedConfig.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

// Vision tower and "embed_vision" with a vision part; audio tower and
// "embed_audio" with an audio part.
TensorMap randomMultimodalWeights(const Gemma4Config& config, std::uint64_t seed);

// "vision_embedder" and "embed_vision" with a vision part; "embed_audio"
// with an audio part.
TensorMap randomUnifiedMultimodalWeights(const Gemma4UnifiedConfig& config, std::uint64_t seed);

}  // namespace tessary::gemma4
