// Seeded random weights for a Gemma 4 text stack, keyed as the sanitised
// checkpoint ("language_model.model..."): for tests and benchmarks that
// need a model of a given shape without a checkpoint.
#pragma once

#include <cstdint>
#include <optional>

#include "Gemma4/Config/Gemma4TextConfig.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

struct RandomWeightOptions {
  std::uint64_t seed = 0;
  // Quantise every linear and embedding weight whose rows split into whole
  // groups, as MLX's converter does; none keeps float32.
  std::optional<int> quantizedBits{};
  int groupSize = 64;
};

TensorMap randomTextWeights(const Gemma4TextConfig& config, const RandomWeightOptions& options);

// The same table with every quantised weight turned back into float32.
TensorMap dequantizedTwin(const TensorMap& weights, int groupSize);

}  // namespace tessary::gemma4
