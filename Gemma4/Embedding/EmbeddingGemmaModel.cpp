#include "Gemma4/Embedding/EmbeddingGemmaModel.h"

#include <ATen/ops/abs.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/gelu.h>
#include <ATen/ops/lt.h>
#include <ATen/ops/ones.h>
#include <ATen/ops/tensor.h>

#include <cmath>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Attention.h"
#include "Gemma4/Ops/Norms.h"

namespace tessary::gemma4 {
namespace {

// The checkpoint's key prefix of the stack: "model." or none.
std::string stackPrefix(const TensorMap& weights) {
  for (const char* prefix : {"model.", "", "language_model.model."}) {
    if (weights.count(std::string(prefix) + "embed_tokens.weight")) return prefix;
  }
  throw TessaryError::notFound("The encoder's weights lack \"embed_tokens.weight\".");
}

const at::Tensor& required(const TensorMap& weights, const std::string& key) {
  const auto found = weights.find(key);
  if (found == weights.end()) throw TessaryError::notFound("The encoder's weights lack \"" + key + "\".");
  return found->second;
}

// Gemma norms scale by 1 + the stored weight.
at::Tensor normWeight(const TensorMap& weights, const std::string& key) {
  return required(weights, key).to(at::kFloat) + 1.0;
}

}  // namespace

EmbeddingGemmaModel::EmbeddingGemmaModel(const EmbeddingGemmaConfig& config, const TensorMap& weights)
    : config_(config),
      localRope_(RoPEFactory::create(config.headDim, static_cast<float>(config.ropeLocalBaseFreq), false, "default", 1, 1)),
      globalRope_(RoPEFactory::create(config.headDim, static_cast<float>(config.ropeTheta), false, "default", 1, 1)) {
  const int groupSize = config.quantizationGroupSize.value_or(64);
  const std::string p = stackPrefix(weights);
  embed_ = Embedding::load(weights, p + "embed_tokens", groupSize);
  for (std::int64_t i = 0; i < config.numHiddenLayers; ++i) {
    const std::string l = p + "layers." + std::to_string(i) + ".";
    layers_.push_back(Layer{.q = Linear::load(weights, l + "self_attn.q_proj", groupSize),
                            .k = Linear::load(weights, l + "self_attn.k_proj", groupSize),
                            .v = Linear::load(weights, l + "self_attn.v_proj", groupSize),
                            .o = Linear::load(weights, l + "self_attn.o_proj", groupSize),
                            .gate = Linear::load(weights, l + "mlp.gate_proj", groupSize),
                            .up = Linear::load(weights, l + "mlp.up_proj", groupSize),
                            .down = Linear::load(weights, l + "mlp.down_proj", groupSize),
                            .qNorm = normWeight(weights, l + "self_attn.q_norm.weight"),
                            .kNorm = normWeight(weights, l + "self_attn.k_norm.weight"),
                            .inputNorm = normWeight(weights, l + "input_layernorm.weight"),
                            .postAttentionNorm = normWeight(weights, l + "post_attention_layernorm.weight"),
                            .preFeedforwardNorm = normWeight(weights, l + "pre_feedforward_layernorm.weight"),
                            .postFeedforwardNorm = normWeight(weights, l + "post_feedforward_layernorm.weight"),
                            .sliding = config.slidingLayers[static_cast<std::size_t>(i)]});
  }
  finalNorm_ = normWeight(weights, p + "norm.weight");
  for (int k = 0;; ++k) {
    const std::string base = "dense." + std::to_string(k);
    std::string prefix;
    if (weights.count(base + ".linear.weight")) prefix = base + ".linear";
    else if (weights.count(base + ".weight")) prefix = base;
    else break;
    DenseLayer layer{Linear::load(weights, prefix, groupSize), std::nullopt};
    if (const auto bias = weights.find(prefix + ".bias"); bias != weights.end()) layer.bias = bias->second.to(at::kFloat);
    dense_.push_back(std::move(layer));
  }
}

std::int64_t EmbeddingGemmaModel::width() const {
  return dense_.empty() ? config_.hiddenSize : dense_.back().linear.outputWidth();
}

at::Tensor EmbeddingGemmaModel::attention(const Layer& layer, const at::Tensor& x) const {
  const std::int64_t t = x.size(0);
  const float eps = static_cast<float>(config_.rmsNormEps);
  const auto heads = [&](const Linear& proj, std::int64_t count, const at::Tensor* norm) {
    at::Tensor h = proj(x).view({t, count, config_.headDim});
    if (norm) h = rmsNorm(h, *norm, eps);
    return h.transpose(0, 1).unsqueeze(0);  // [1, H, T, D]
  };
  const RoPEWrapper& rope = layer.sliding ? localRope_ : globalRope_;
  const at::Tensor q = rope(heads(layer.q, config_.numAttentionHeads, &layer.qNorm), 0);
  const at::Tensor k = rope(heads(layer.k, config_.numKeyValueHeads, &layer.kNorm), 0);
  const at::Tensor v = heads(layer.v, config_.numKeyValueHeads, nullptr);
  AttentionMask mask = AttentionMask::none();
  if (layer.sliding && t > config_.localReach()) {
    const at::Tensor pos = at::arange(t, at::kLong);
    mask = AttentionMask::fromArray(at::lt(at::abs(pos.unsqueeze(1) - pos.unsqueeze(0)), config_.localReach() + 1));
  }
  const float scale = static_cast<float>(1.0 / std::sqrt(config_.queryPreAttnScalar));
  const at::Tensor out = scaledDotProductAttention(q, k, v, scale, mask);  // [1, Hq, T, D]
  return layer.o(out.squeeze(0).transpose(0, 1).reshape({t, config_.numAttentionHeads * config_.headDim}));
}

at::Tensor EmbeddingGemmaModel::tokenVectors(const std::vector<std::int64_t>& ids) const {
  if (ids.empty()) throw TessaryError::invalidInput("Nothing to encode.");
  const float eps = static_cast<float>(config_.rmsNormEps);
  const at::Tensor tokens = at::tensor(ids, at::kLong);
  at::Tensor h = embed_(tokens) * static_cast<float>(std::sqrt(static_cast<double>(config_.hiddenSize)));
  for (const Layer& layer : layers_) {
    h = h + rmsNorm(attention(layer, rmsNorm(h, layer.inputNorm, eps)), layer.postAttentionNorm, eps);
    const at::Tensor x = rmsNorm(h, layer.preFeedforwardNorm, eps);
    const at::Tensor mlp = layer.down(at::gelu(layer.gate(x), "tanh") * layer.up(x));
    h = h + rmsNorm(mlp, layer.postFeedforwardNorm, eps);
  }
  h = rmsNorm(h, finalNorm_, eps);
  for (const DenseLayer& dense : dense_) {
    h = dense.linear(h);
    if (dense.bias) h = h + *dense.bias;
  }
  return h;
}

}  // namespace tessary::gemma4
