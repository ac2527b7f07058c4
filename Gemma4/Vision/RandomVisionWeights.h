// Seeded random weights for the vision tower ("vision_tower...") and the
// unified patch embedder ("vision_embedder..."), keyed as the sanitised
// checkpoint: for tests and benchmarks that need a tower of a given shape
// without a checkpoint.
#pragma once

#include <cstdint>
#include <optional>

#include "Gemma4/Config/Gemma4TowerConfigs.h"
#include "Gemma4/Config/Gemma4UnifiedConfig.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

struct RandomVisionWeightOptions {
  std::uint64_t seed = 0;
  // Finite clip bounds of this magnitude on every projection when the
  // configuration clips; none leaves the bounds out.
  std::optional<float> clipBound{};
};

TensorMap randomVisionWeights(const Gemma4VisionConfig& config, const RandomVisionWeightOptions& options);

TensorMap randomUnifiedVisionWeights(const Gemma4UnifiedVisionConfig& config, std::uint64_t seed);

}  // namespace tessary::gemma4
