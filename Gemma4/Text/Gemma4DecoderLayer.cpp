#include "Gemma4/Text/Gemma4DecoderLayer.h"

#include <ATen/ops/from_blob.h>
#include <ATen/ops/gelu.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/topk.h>
#include <ATen/ops/zeros.h>

#include <cmath>
#include <map>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Norms.h"

namespace tessary::gemma4 {
namespace {

at::Tensor geluTanh(const at::Tensor& x) {
  return at::gelu(x, "tanh");
}

}  // namespace

std::int64_t Gemma4MLP::widthFor(const Gemma4TextConfig& config, std::int64_t layerIdx) {
  const std::int64_t firstShared = config.firstKvSharedLayerIdx();
  const bool shared = firstShared > 0 && layerIdx >= firstShared;
  return config.useDoubleWideMlp && shared ? config.intermediateSize * 2 : config.intermediateSize;
}

Gemma4MLP::Gemma4MLP(const Gemma4TextConfig& config, std::int64_t layerIdx, const WeightReader& weights)
    : gateProj_(weights.linear("gate_proj")), upProj_(weights.linear("up_proj")),
      downProj_(weights.linear("down_proj")) {
  const std::int64_t width = widthFor(config, layerIdx);
  if (gateProj_.outputWidth() != width || upProj_.outputWidth() != width || downProj_.inputWidth() != width) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "\": MLP width is not " + std::to_string(width));
  }
}

at::Tensor Gemma4MLP::operator()(const at::Tensor& x) const {
  const std::vector<at::Tensor> gateAndUp = applyEach(x, {&gateProj_, &upProj_});
  return downProj_(geluTanh(gateAndUp[0]).mul_(gateAndUp[1]));
}

Gemma4Router::Gemma4Router(const Gemma4TextConfig& config, const WeightReader& weights)
    : numExperts_(config.numExperts.value_or(128)),
      topK_(config.topKExperts.value_or(8)),
      rootSize_(std::pow(static_cast<float>(config.hiddenSize), -0.5f)),
      eps_(config.rmsNormEps),
      proj_(weights.linear("proj")),
      scale_(weights.tensor("scale").to(at::kFloat)),
      perExpertScale_(weights.tensor("per_expert_scale").to(at::kFloat)) {
  if (proj_.outputWidth() != numExperts_ || perExpertScale_.numel() != numExperts_) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "\": router does not match " +
                                     std::to_string(numExperts_) + " experts");
  }
  if (topK_ < 1 || topK_ > numExperts_) {
    throw TessaryError::invalidInput("top_k_experts must lie between 1 and the number of experts");
  }
}

std::pair<at::Tensor, at::Tensor> Gemma4Router::operator()(const at::Tensor& x) const {
  const at::Tensor normed = rmsNorm(x.to(at::kFloat), std::nullopt, eps_).mul(rootSize_).mul(scale_);
  const at::Tensor logits = proj_(normed);
  const at::Tensor probabilities = at::softmax(logits, -1);
  const at::Tensor indices = std::get<1>(at::topk(logits, topK_, -1, true, false));
  at::Tensor weights = probabilities.gather(-1, indices);
  weights = weights.div(weights.sum(-1, true)).mul(perExpertScale_.index_select(0, indices.reshape({-1}))
                                                       .reshape(indices.sizes()));
  return {indices, weights};
}

SwitchGLU::SwitchGLU(std::vector<Linear> gate, std::vector<Linear> up, std::vector<Linear> down)
    : gate_(std::move(gate)), up_(std::move(up)), down_(std::move(down)) {
  if (gate_.size() != up_.size() || gate_.size() != down_.size()) {
    throw TessaryError::invalidInput("experts' gate, up and down projections differ in count");
  }
}

at::Tensor SwitchGLU::operator()(const at::Tensor& x, const at::Tensor& indices) const {
  const std::int64_t tokens = x.size(0);
  const std::int64_t k = indices.size(1);
  const at::Tensor flat = indices.to(at::kLong).contiguous().reshape({-1});
  const std::int64_t* id = flat.data_ptr<std::int64_t>();
  // Gather the tokens of each expert so each expert's weights are read once.
  std::map<std::int64_t, std::vector<std::int64_t>> slotsOf;
  for (std::int64_t slot = 0; slot < tokens * k; ++slot) {
    if (id[slot] < 0 || id[slot] >= numExperts()) throw TessaryError::invalidInput("expert index out of range");
    slotsOf[id[slot]].push_back(slot);
  }
  const at::Tensor input = x.to(at::kFloat);
  at::Tensor out = at::zeros({tokens * k, down_.empty() ? 0 : down_.front().outputWidth()}, at::kFloat);
  for (const auto& [expert, slots] : slotsOf) {
    const at::Tensor slotIndex =
        at::from_blob(const_cast<std::int64_t*>(slots.data()), {static_cast<std::int64_t>(slots.size())}, at::kLong)
            .clone();
    const at::Tensor rows = input.index_select(0, slotIndex.div(k, "floor"));
    const auto e = static_cast<std::size_t>(expert);
    out.index_copy_(0, slotIndex, down_[e](geluTanh(gate_[e](rows)).mul(up_[e](rows))));
  }
  return out.reshape({tokens, k, -1});
}

Gemma4Experts::Gemma4Experts(const Gemma4TextConfig& config, const WeightReader& weights)
    : switchGlu_(weights.child("switch_glu").stackedLinears("gate_proj"),
                 weights.child("switch_glu").stackedLinears("up_proj"),
                 weights.child("switch_glu").stackedLinears("down_proj")) {
  const std::int64_t experts = config.numExperts.value_or(128);
  if (switchGlu_.numExperts() != experts) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "\" holds " +
                                     std::to_string(switchGlu_.numExperts()) + " experts, not " +
                                     std::to_string(experts));
  }
}

at::Tensor Gemma4Experts::operator()(const at::Tensor& x, const at::Tensor& topKIndices,
                                     const at::Tensor& topKWeights) const {
  const std::int64_t batch = x.size(0);
  const std::int64_t length = x.size(1);
  const std::int64_t width = x.size(2);
  const std::int64_t k = topKIndices.size(-1);
  const at::Tensor y = switchGlu_(x.reshape({batch * length, width}), topKIndices.reshape({batch * length, k}));
  return y.mul(topKWeights.reshape({batch * length, k}).unsqueeze(-1)).sum(-2).reshape({batch, length, width});
}

Gemma4DecoderLayer::Gemma4DecoderLayer(const Gemma4TextConfig& config, std::int64_t layerIdx,
                                       bool kvSharedOnly, const WeightReader& weights)
    : layerIdx_(layerIdx),
      eps_(config.rmsNormEps),
      selfAttn_(config, layerIdx, kvSharedOnly, weights.child("self_attn")),
      mlp_(config, layerIdx, weights.child("mlp")),
      inputLayernorm_(weights.normWeight("input_layernorm")),
      postAttentionLayernorm_(weights.normWeight("post_attention_layernorm")),
      preFeedforwardLayernorm_(weights.normWeight("pre_feedforward_layernorm")),
      postFeedforwardLayernorm_(weights.normWeight("post_feedforward_layernorm")),
      layerScalar_(weights.tensor("layer_scalar").to(at::kFloat)) {
  if (config.enableMoeBlock) {
    router_.emplace(config, weights.child("router"));
    experts_.emplace(config, weights.child("experts"));
    postFeedforwardLayernorm1_ = weights.normWeight("post_feedforward_layernorm_1");
    preFeedforwardLayernorm2_ = weights.normWeight("pre_feedforward_layernorm_2");
    postFeedforwardLayernorm2_ = weights.normWeight("post_feedforward_layernorm_2");
  }
  if (config.hiddenSizePerLayerInput >= 1) {
    perLayerInputGate_ = weights.linear("per_layer_input_gate");
    perLayerProjection_ = weights.linear("per_layer_projection");
    postPerLayerInputNorm_ = weights.normWeight("post_per_layer_input_norm");
  }
}

at::Tensor Gemma4DecoderLayer::norm(const at::Tensor& x, const at::Tensor& weight) const {
  return rmsNorm(x, weight, eps_);
}

AttentionOutput Gemma4DecoderLayer::operator()(const at::Tensor& x, const AttentionMask& mask, KVCache* cache,
                                               const std::optional<at::Tensor>& perLayerInput,
                                               const std::optional<KeyValues>& sharedKV,
                                               std::optional<std::int64_t> kvOffset) const {
  AttentionOutput a = selfAttn_(norm(x, inputLayernorm_), mask, cache, sharedKV, kvOffset);
  const at::Tensor h = addRmsNorm(x, a.output, postAttentionLayernorm_, eps_);
  at::Tensor f;
  if (router_ && experts_) {
    const at::Tensor m = norm(mlp_(norm(h, preFeedforwardLayernorm_)), *postFeedforwardLayernorm1_);
    const auto [indices, weights] = (*router_)(h);
    const at::Tensor e =
        norm((*experts_)(norm(h, *preFeedforwardLayernorm2_), indices, weights), *postFeedforwardLayernorm2_);
    f = m.add(e);
  } else {
    f = mlp_(norm(h, preFeedforwardLayernorm_));
  }
  at::Tensor y = addRmsNorm(h, f, postFeedforwardLayernorm_, eps_);
  if (perLayerInputGate_ && perLayerInput) {
    const at::Tensor gated = geluTanh((*perLayerInputGate_)(y)).mul(*perLayerInput);
    y = y.add(norm((*perLayerProjection_)(gated), *postPerLayerInputNorm_));
  }
  a.output = y.mul(layerScalar_);
  return a;
}

}  // namespace tessary::gemma4
