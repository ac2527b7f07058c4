// A tiny random Gemma 4 text model for the training tests: six layers
// (sliding, sliding, full, ...), window 4, the last two sharing keys and
// values, per-layer inputs of 4 and a vocabulary of 64.
#pragma once

#include <ATen/ops/tensor.h>

#include <optional>
#include <vector>

#include "Gemma4/Config/Gemma4TextConfig.h"
#include "Gemma4/Text/RandomTextWeights.h"

namespace tessary::gemma4::testing {

inline Gemma4TextConfig tinyConfig() {
  Gemma4TextConfig c;
  c.modelType = "gemma4_text";
  c.hiddenSize = 32;
  c.numHiddenLayers = 6;
  c.intermediateSize = 64;
  c.numAttentionHeads = 2;
  c.headDim = 16;
  c.globalHeadDim = 32;
  c.numKeyValueHeads = 1;
  c.numKvSharedLayers = 2;
  c.hiddenSizePerLayerInput = 4;
  c.vocabSize = 64;
  c.vocabSizePerLayerInput = 64;
  c.slidingWindow = 4;
  c.slidingWindowPattern = 3;
  return c;
}

inline constexpr int kGroupSize = 32;

inline TensorMap tinyWeights(const Gemma4TextConfig& config, std::optional<int> bits, std::uint64_t seed = 1) {
  return randomTextWeights(config, {.seed = seed, .quantizedBits = bits, .groupSize = kGroupSize});
}

inline at::Tensor tinyTokens() {
  return at::tensor(std::vector<std::int64_t>{2, 17, 5, 63, 9, 40, 0, 31, 12, 7, 2, 17, 5, 63, 9, 40}, at::kLong)
      .reshape({2, 8});
}

}  // namespace tessary::gemma4::testing
