#include "Gemma4/Multimodal/RandomMultimodalWeights.h"

#include <ATen/CPUGeneratorImpl.h>
#include <ATen/core/Generator.h>
#include <ATen/ops/randn.h>

#include <cmath>

#include "Gemma4/Audio/RandomAudioWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/Vision/RandomVisionWeights.h"

namespace tessary::gemma4 {
namespace {

void addProjection(TensorMap& weights, const std::string& key, std::int64_t in, std::int64_t out,
                   std::uint64_t seed) {
  at::Generator generator = at::make_generator<at::CPUGeneratorImpl>(seed);
  weights[key + ".embedding_projection.weight"] =
      at::randn({out, in}, generator, at::TensorOptions().dtype(at::kFloat))
          .mul_(1.0f / std::sqrt(static_cast<float>(in)));
}

void merge(TensorMap& into, TensorMap from) {
  into.merge(from);
}

}  // namespace

TensorMap randomMultimodalWeights(const Gemma4Config& config, std::uint64_t seed) {
  TensorMap weights = randomTextWeights(config.textConfig, {seed, std::nullopt, 64});
  const std::int64_t textWidth = config.textConfig.hiddenSize;
  if (config.visionConfig) {
    merge(weights, randomVisionWeights(*config.visionConfig, {seed + 1, 8.0f}));
    addProjection(weights, "embed_vision", config.visionConfig->hiddenSize, textWidth, seed + 2);
  }
  if (config.audioConfig) {
    merge(weights, randomAudioWeights(*config.audioConfig, {seed + 3, 8.0f}));
    addProjection(weights, "embed_audio",
                  config.audioConfig->outputProjDims.value_or(config.audioConfig->hiddenSize), textWidth,
                  seed + 4);
  }
  return weights;
}

TensorMap randomUnifiedMultimodalWeights(const Gemma4UnifiedConfig& config, std::uint64_t seed) {
  TensorMap weights = randomTextWeights(config.textConfig, {seed, std::nullopt, 64});
  const std::int64_t textWidth = config.textConfig.hiddenSize;
  if (config.visionConfig) {
    merge(weights, randomUnifiedVisionWeights(*config.visionConfig, seed + 1));
    addProjection(weights, "embed_vision", config.visionConfig->outputProjDims, textWidth, seed + 2);
  }
  if (config.audioConfig)
    addProjection(weights, "embed_audio", config.audioConfig->outputProjDims, textWidth, seed + 3);
  return weights;
}

}  // namespace tessary::gemma4
