// Seeded random weights for the audio tower, keyed as the sanitised
// checkpoint ("audio_tower...", convolutions channels-last): for tests and
// benchmarks that need a tower of a given shape without a checkpoint.
#pragma once

#include <cstdint>
#include <optional>

#include "Gemma4/Config/Gemma4TowerConfigs.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

struct RandomAudioWeightOptions {
  std::uint64_t seed = 0;
  // Finite clip bounds of this magnitude on every clippable projection; none
  // leaves the bounds out, as a checkpoint without them does.
  std::optional<float> clipBound{};
};

TensorMap randomAudioWeights(const Gemma4AudioConfig& config, const RandomAudioWeightOptions& options);

}  // namespace tessary::gemma4
