#include "Gemma4/Vision/RandomVisionWeights.h"

#include <ATen/CPUGeneratorImpl.h>
#include <ATen/core/Generator.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/scalar_tensor.h>

#include <cmath>
#include <string>
#include <vector>

namespace tessary::gemma4 {
namespace {

class Builder {
 public:
  explicit Builder(std::uint64_t seed) : generator_(at::make_generator<at::CPUGeneratorImpl>(seed)) {}

  at::Tensor normal(std::vector<std::int64_t> shape, float std) {
    return at::randn(shape, generator_, at::TensorOptions().dtype(at::kFloat)).mul_(std);
  }

  void matrix(const std::string& key, std::int64_t out, std::int64_t in) {
    weights[key + ".weight"] = normal({out, in}, 1.0f / std::sqrt(static_cast<float>(in)));
  }

  // A bound of 0 or less writes no bounds.
  void clippable(const std::string& key, std::int64_t out, std::int64_t in, float bound) {
    matrix(key + ".linear", out, in);
    if (bound <= 0) return;
    weights[key + ".input_min"] = at::scalar_tensor(-bound, at::kFloat);
    weights[key + ".input_max"] = at::scalar_tensor(bound, at::kFloat);
    weights[key + ".output_min"] = at::scalar_tensor(-bound, at::kFloat);
    weights[key + ".output_max"] = at::scalar_tensor(bound, at::kFloat);
  }

  void norm(const std::string& key, std::int64_t width, bool bias = false) {
    weights[key + ".weight"] = normal({width}, 0.1f).add_(1.0f);
    if (bias) weights[key + ".bias"] = normal({width}, 0.1f);
  }

  TensorMap weights;

 private:
  at::Generator generator_;
};

}  // namespace

TensorMap randomVisionWeights(const Gemma4VisionConfig& config, const RandomVisionWeightOptions& options) {
  Builder b(options.seed);
  const std::string root = "vision_tower.";
  const std::int64_t h = config.hiddenSize;
  const std::int64_t q = config.numAttentionHeads * config.headDim;
  const std::int64_t kv = config.numKeyValueHeads * config.headDim;
  const float bound = config.useClippedLinears && options.clipBound ? *options.clipBound : 0.0f;

  b.matrix(root + "patch_embedder.input_proj", h, 3 * config.patchSize * config.patchSize);
  b.weights[root + "patch_embedder.position_embedding_table"] =
      b.normal({2, config.positionEmbeddingSize, h}, 0.5f);
  for (std::int64_t i = 0; i < config.numHiddenLayers; ++i) {
    const std::string layer = root + "encoder.layers." + std::to_string(i) + ".";
    b.clippable(layer + "self_attn.q_proj", q, h, bound);
    b.clippable(layer + "self_attn.k_proj", kv, h, bound);
    b.clippable(layer + "self_attn.v_proj", kv, h, bound);
    b.clippable(layer + "self_attn.o_proj", h, q, bound);
    b.norm(layer + "self_attn.q_norm", config.headDim);
    b.norm(layer + "self_attn.k_norm", config.headDim);
    b.clippable(layer + "mlp.gate_proj", config.intermediateSize, h, bound);
    b.clippable(layer + "mlp.up_proj", config.intermediateSize, h, bound);
    b.clippable(layer + "mlp.down_proj", h, config.intermediateSize, bound);
    for (const char* n : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm",
                          "post_feedforward_layernorm"}) {
      b.norm(layer + n, h);
    }
  }
  if (config.standardize) {
    b.weights[root + "std_bias"] = b.normal({h}, 0.1f);
    b.weights[root + "std_scale"] = b.normal({h}, 0.1f).add_(1.0f);
  }
  return std::move(b.weights);
}

TensorMap randomUnifiedVisionWeights(const Gemma4UnifiedVisionConfig& config, std::uint64_t seed) {
  Builder b(seed);
  const std::string root = "vision_embedder.";
  const std::int64_t width = config.mmEmbedDim;
  b.norm(root + "patch_ln1", config.patchDim(), true);
  b.matrix(root + "patch_dense", width, config.patchDim());
  b.weights[root + "patch_dense.bias"] = b.normal({width}, 0.1f);
  b.norm(root + "patch_ln2", width, true);
  b.norm(root + "pos_norm", width, true);
  b.weights[root + "pos_embedding"] = b.normal({config.mmPosembSize, 2, width}, 0.5f);
  return std::move(b.weights);
}

}  // namespace tessary::gemma4
