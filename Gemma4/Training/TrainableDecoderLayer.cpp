#include "Gemma4/Training/TrainableDecoderLayer.h"

#include <ATen/ops/gelu.h>

#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/RoPE.h"
#include "Gemma4/Training/Differentiable.h"

namespace tessary::gemma4 {

std::shared_ptr<TrainableRMSNorm> loadTrainableNorm(const TensorMap& weights, const std::string& prefix, float eps) {
  return std::make_shared<TrainableRMSNorm>(requiredWeight(weights, prefix + ".weight"), eps);
}

namespace {

class ModuleWithChildren : public TrainableModule {
 protected:
  const LinearModule& linear(const std::string& name) const { return typedModule<LinearModule>(child(name), name); }
  const TrainableRMSNorm& norm(const std::string& name) const { return typedModule<TrainableRMSNorm>(child(name), name); }
  bool has(const std::string& name) const { return child(name) != nullptr; }
};

at::Tensor geluTanh(const at::Tensor& x) {
  return at::gelu(x, "tanh");
}

// The pair frequencies the runtime's rotary layer of this attention kind turns with.
std::vector<float> inverseFrequenciesFor(const Gemma4TextConfig& config, const std::string& layerType,
                                         std::int64_t headDim) {
  const std::string kind = layerType == kFullAttention ? kFullAttention : kSlidingAttention;
  const std::string ropeType = config.ropeType(kind);
  const float base = config.ropeTheta(kind);
  std::vector<float> inverse;
  if (ropeType == "proportional") {
    const ProportionalRoPE rope(headDim, false, base, 1.0f, config.fullAttentionPartialRotaryFactor());
    if (rope.freqs()) {
      for (float f : *rope.freqs()) inverse.push_back(1.0f / f);
    }
    return inverse;
  }
  for (std::int64_t i = 0; i < headDim / 2; ++i) {
    const double exponent = static_cast<double>(2 * i) / static_cast<double>(headDim);
    inverse.push_back(static_cast<float>(std::pow(static_cast<double>(base), -exponent)));
  }
  return inverse;
}

class TrainableMLP final : public ModuleWithChildren {
 public:
  TrainableMLP(const TensorMap& weights, const std::string& prefix, int groupSize) {
    for (const char* name : {"gate_proj", "up_proj", "down_proj"}) {
      registerChild(name, TrainableLinear::load(weights, prefix + "." + name, groupSize));
    }
  }
  std::string kind() const override { return "Gemma4MLP"; }
  at::Tensor forward(const at::Tensor& x) const {
    return linear("down_proj").forward(geluTanh(linear("gate_proj").forward(x)).mul(linear("up_proj").forward(x)));
  }
};

class TrainableAttention final : public ModuleWithChildren {
 public:
  TrainableAttention(const Gemma4TextConfig& config, const std::string& layerType, const TensorMap& weights,
                     const std::string& prefix, int groupSize, bool kvSharedOnly)
      : sliding_(layerType == kSlidingAttention),
        headDim_(!sliding_ && config.globalHeadDim > 0 ? config.globalHeadDim : config.headDim),
        numHeads_(config.numAttentionHeads),
        numKVHeads_(config.attentionKEqV && !sliding_ && config.numGlobalKeyValueHeads
                        ? *config.numGlobalKeyValueHeads
                        : config.numKeyValueHeads),
        kEqV_(config.attentionKEqV && !sliding_),
        eps_(config.rmsNormEps),
        inverseFrequencies_(inverseFrequenciesFor(config, layerType, headDim_)) {
    registerChild("q_proj", TrainableLinear::load(weights, prefix + ".q_proj", groupSize));
    if (!kvSharedOnly) {
      registerChild("k_proj", TrainableLinear::load(weights, prefix + ".k_proj", groupSize));
      if (!kEqV_) registerChild("v_proj", TrainableLinear::load(weights, prefix + ".v_proj", groupSize));
    }
    registerChild("o_proj", TrainableLinear::load(weights, prefix + ".o_proj", groupSize));
    registerChild("q_norm", loadTrainableNorm(weights, prefix + ".q_norm", eps_));
    if (!kvSharedOnly) registerChild("k_norm", loadTrainableNorm(weights, prefix + ".k_norm", eps_));
    if (linear("q_proj").outputWidth() != numHeads_ * headDim_ || linear("o_proj").inputWidth() != numHeads_ * headDim_ ||
        (!kvSharedOnly && linear("k_proj").outputWidth() != numKVHeads_ * headDim_)) {
      throw TessaryError::invalidInput("\"" + prefix + "\": projections do not match the heads");
    }
  }

  std::string kind() const override { return "Gemma4Attention"; }

  // Attends over its own keys and values, or over `shared` ones.
  std::pair<at::Tensor, TrainableKeyValues> forward(const at::Tensor& x, const AttentionMask& mask,
                                                    const TrainableKeyValues* shared) const {
    const std::int64_t batch = x.size(0);
    const std::int64_t length = x.size(1);
    const at::Tensor queries =
        norm("q_norm").forward(linear("q_proj").forward(x).reshape({batch, length, numHeads_, headDim_}))
            .permute({0, 2, 1, 3});
    TrainableKeyValues kv;
    if (shared) {
      kv = *shared;
    } else {
      if (!has("k_proj")) throw TessaryError::invalidInput("a layer without key projections needs shared keys and values");
      const at::Tensor k = linear("k_proj").forward(x).reshape({batch, length, numKVHeads_, headDim_});
      const at::Tensor v =
          kEqV_ ? k : linear("v_proj").forward(x).reshape({batch, length, numKVHeads_, headDim_});
      kv.keys = rotate(norm("k_norm").forward(k).permute({0, 2, 1, 3}), 0);
      kv.values = differentiableRmsNorm(v, std::nullopt, eps_).permute({0, 2, 1, 3});
      kv.offset = 0;
    }
    const at::Tensor attention = scaledDotProductAttention(rotate(queries, kv.offset), kv.keys, kv.values, 1.0f, mask);
    const at::Tensor out = linear("o_proj").forward(attention.permute({0, 2, 1, 3}).reshape({batch, length, -1}));
    return {out, kv};
  }

 private:
  at::Tensor rotate(const at::Tensor& x, std::int64_t offset) const {
    return differentiableRotary(x, false, inverseFrequencies_, offset, 1.0f);
  }

  bool sliding_;
  std::int64_t headDim_;
  std::int64_t numHeads_;
  std::int64_t numKVHeads_;
  bool kEqV_;
  float eps_;
  std::vector<float> inverseFrequencies_;
};

}  // namespace

const LinearModule& TrainableDecoderLayer::linear(const std::string& name) const {
  return typedModule<LinearModule>(child(name), name);
}

const TrainableRMSNorm& TrainableDecoderLayer::norm(const std::string& name) const {
  return typedModule<TrainableRMSNorm>(child(name), name);
}

TrainableDecoderLayer::TrainableDecoderLayer(const Gemma4TextConfig& config, const std::string& layerType,
                                             const TensorMap& weights, const std::string& prefix, int groupSize,
                                             bool kvSharedOnly) {
  if (config.enableMoeBlock) {
    throw TessaryError::unsupported("training mixture-of-experts layers is not supported");
  }
  const float eps = config.rmsNormEps;
  registerChild("self_attn",
                std::make_shared<TrainableAttention>(config, layerType, weights, prefix + ".self_attn", groupSize,
                                                     kvSharedOnly));
  registerChild("mlp", std::make_shared<TrainableMLP>(weights, prefix + ".mlp", groupSize));
  for (const char* name : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm",
                           "post_feedforward_layernorm"}) {
    registerChild(name, loadTrainableNorm(weights, prefix + "." + name, eps));
  }
  if (config.hiddenSizePerLayerInput >= 1) {
    registerChild("per_layer_input_gate", TrainableLinear::load(weights, prefix + ".per_layer_input_gate", groupSize));
    registerChild("per_layer_projection", TrainableLinear::load(weights, prefix + ".per_layer_projection", groupSize));
    registerChild("post_per_layer_input_norm", loadTrainableNorm(weights, prefix + ".post_per_layer_input_norm", eps));
  }
  registerParameter("layer_scalar", requiredWeight(weights, prefix + ".layer_scalar").to(at::kFloat).clone(), true);
}

std::pair<at::Tensor, TrainableKeyValues> TrainableDecoderLayer::forward(const at::Tensor& x, const AttentionMask& mask,
                                                                         const std::optional<at::Tensor>& perLayerInput,
                                                                         const TrainableKeyValues* shared) const {
  const auto& attention = typedModule<TrainableAttention>(child("self_attn"), "self_attn");
  auto [a, kv] = attention.forward(norm("input_layernorm").forward(x), mask, shared);
  const at::Tensor h = x.add(norm("post_attention_layernorm").forward(a));
  const auto& mlp = typedModule<TrainableMLP>(child("mlp"), "mlp");
  const at::Tensor f = mlp.forward(norm("pre_feedforward_layernorm").forward(h));
  at::Tensor y = h.add(norm("post_feedforward_layernorm").forward(f));
  if (has("per_layer_input_gate") && perLayerInput) {
    const at::Tensor gated = geluTanh(linear("per_layer_input_gate").forward(y)).mul(*perLayerInput);
    y = y.add(norm("post_per_layer_input_norm").forward(linear("per_layer_projection").forward(gated)));
  }
  return {y.mul(parameter("layer_scalar")), kv};
}

}  // namespace tessary::gemma4
