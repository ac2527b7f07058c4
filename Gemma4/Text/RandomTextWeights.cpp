#include "Gemma4/Text/RandomTextWeights.h"

#include <ATen/core/Generator.h>
#include <ATen/CPUGeneratorImpl.h>
#include <ATen/ops/ones.h>
#include <ATen/ops/randn.h>

#include <string>
#include <vector>

#include "Gemma4/Ops/Quantized.h"
#include "Gemma4/Text/Gemma4DecoderLayer.h"

namespace tessary::gemma4 {
namespace {

class Builder {
 public:
  Builder(const RandomWeightOptions& options)
      : options_(options), generator_(at::make_generator<at::CPUGeneratorImpl>(options.seed)) {}

  at::Tensor normal(std::vector<std::int64_t> shape, float std) {
    return at::randn(shape, generator_, at::TensorOptions().dtype(at::kFloat)).mul_(std);
  }

  // A weight [.., out, in] with standard deviation 1/sqrt(in), quantised when it can be.
  void matrix(const std::string& key, std::vector<std::int64_t> shape) {
    const std::int64_t in = shape.back();
    const at::Tensor w = normal(shape, 1.0f / std::sqrt(static_cast<float>(in)));
    if (options_.quantizedBits && in % options_.groupSize == 0) {
      const QuantizedTensor q = quantize(w, *options_.quantizedBits, options_.groupSize);
      out[key + ".weight"] = q.packed;
      out[key + ".scales"] = q.scales;
      out[key + ".biases"] = q.biases;
    } else {
      out[key + ".weight"] = w;
    }
  }

  // Norm weights near one so activations keep their scale.
  void norm(const std::string& key, std::int64_t width) {
    out[key + ".weight"] = normal({width}, 0.1f).add_(1.0f);
  }

  TensorMap out;

 private:
  RandomWeightOptions options_;
  at::Generator generator_;
};

}  // namespace

TensorMap randomTextWeights(const Gemma4TextConfig& config, const RandomWeightOptions& options) {
  Builder b(options);
  const std::string root = "language_model.model.";
  const std::int64_t h = config.hiddenSize;
  const std::int64_t layers = config.numHiddenLayers;
  const std::int64_t p = config.hiddenSizePerLayerInput;
  b.matrix(root + "embed_tokens", {config.vocabSize, h});
  b.norm(root + "norm", h);
  if (p >= 1) {
    b.matrix(root + "embed_tokens_per_layer", {config.vocabSizePerLayerInput, layers * p});
    b.matrix(root + "per_layer_model_projection", {layers * p, h});
    b.norm(root + "per_layer_projection_norm", p);
  }
  const std::vector<std::string> kinds = config.resolvedLayerTypes();
  for (std::int64_t i = 0; i < layers; ++i) {
    const std::string layer = root + "layers." + std::to_string(i) + ".";
    const bool sliding = kinds[static_cast<std::size_t>(i)] == kSlidingAttention;
    const std::int64_t d = !sliding && config.globalHeadDim > 0 ? config.globalHeadDim : config.headDim;
    const std::int64_t kv = config.attentionKEqV && !sliding && config.numGlobalKeyValueHeads
                                ? *config.numGlobalKeyValueHeads
                                : config.numKeyValueHeads;
    const std::int64_t heads = config.numAttentionHeads;
    b.matrix(layer + "self_attn.q_proj", {heads * d, h});
    b.matrix(layer + "self_attn.k_proj", {kv * d, h});
    if (!(config.attentionKEqV && !sliding)) b.matrix(layer + "self_attn.v_proj", {kv * d, h});
    b.matrix(layer + "self_attn.o_proj", {h, heads * d});
    b.norm(layer + "self_attn.q_norm", d);
    b.norm(layer + "self_attn.k_norm", d);
    const std::int64_t w = Gemma4MLP::widthFor(config, i);
    b.matrix(layer + "mlp.gate_proj", {w, h});
    b.matrix(layer + "mlp.up_proj", {w, h});
    b.matrix(layer + "mlp.down_proj", {h, w});
    for (const char* norm : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm",
                             "post_feedforward_layernorm"}) {
      b.norm(layer + norm, h);
    }
    if (config.enableMoeBlock) {
      const std::int64_t e = config.numExperts.value_or(128);
      const std::int64_t m = config.moeIntermediateSize;
      b.matrix(layer + "router.proj", {e, h});
      b.out[layer + "router.scale"] = b.normal({h}, 0.1f).add_(1.0f);
      b.out[layer + "router.per_expert_scale"] = b.normal({e}, 0.1f).add_(1.0f);
      b.matrix(layer + "experts.switch_glu.gate_proj", {e, m, h});
      b.matrix(layer + "experts.switch_glu.up_proj", {e, m, h});
      b.matrix(layer + "experts.switch_glu.down_proj", {e, h, m});
      for (const char* norm : {"post_feedforward_layernorm_1", "pre_feedforward_layernorm_2",
                               "post_feedforward_layernorm_2"}) {
        b.norm(layer + norm, h);
      }
    }
    if (p >= 1) {
      b.matrix(layer + "per_layer_input_gate", {p, h});
      b.matrix(layer + "per_layer_projection", {h, p});
      b.norm(layer + "post_per_layer_input_norm", h);
    }
    b.out[layer + "layer_scalar"] = at::ones({1}, at::kFloat);
  }
  return std::move(b.out);
}

TensorMap dequantizedTwin(const TensorMap& weights, int groupSize) {
  TensorMap out;
  for (const auto& [key, tensor] : weights) {
    const bool isScales = key.size() > 7 && key.compare(key.size() - 7, 7, ".scales") == 0;
    const bool isBiases = key.size() > 7 && key.compare(key.size() - 7, 7, ".biases") == 0;
    if (isScales || isBiases) continue;
    const std::string stem = key.size() > 7 ? key.substr(0, key.size() - 7) : key;
    const bool isWeight = key.size() > 7 && key.compare(key.size() - 7, 7, ".weight") == 0;
    const auto scales = weights.find(stem + ".scales");
    if (isWeight && scales != weights.end()) {
      out[key] = dequantize(QuantizedTensor::fromParts(tensor, scales->second, weights.at(stem + ".biases"), groupSize));
    } else {
      out[key] = tensor;
    }
  }
  return out;
}

}  // namespace tessary::gemma4
