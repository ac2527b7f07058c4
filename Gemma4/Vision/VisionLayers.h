// The transformer blocks of the vision tower: bidirectional attention with
// normalised queries, keys and values turned by two-axis rotary positions,
// and a gated GELU feed-forward.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>

#include "Gemma4/Audio/ClippableLinear.h"
#include "Gemma4/Config/Gemma4TowerConfigs.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

// In float32: x / sqrt(mean(x²) + eps) · weight (the weight used as stored).
class VisionRMSNorm {
 public:
  VisionRMSNorm(at::Tensor weight, float eps) : weight_(std::move(weight)), eps_(eps) {}
  at::Tensor operator()(const at::Tensor& x) const;

 private:
  at::Tensor weight_;
  float eps_;
};

class VisionRMSNormNoScale {
 public:
  explicit VisionRMSNormNoScale(float eps) : eps_(eps) {}
  at::Tensor operator()(const at::Tensor& x) const;

 private:
  float eps_;
};

class VisionAttention {
 public:
  // `weights` points at "self_attn". Throws TessaryError for misshapen
  // projections or heads that do not split into two rotary axes.
  VisionAttention(const Gemma4VisionConfig& config, const WeightReader& weights);

  // x [B, N, hidden], positions [B, N, 2] (x, y), mask broadcastable to
  // [B, heads, N, N] (boolean, true = may attend, or additive) -> [B, N, hidden].
  at::Tensor operator()(const at::Tensor& x, const at::Tensor& positions,
                        const std::optional<at::Tensor>& mask) const;

 private:
  std::int64_t numHeads_;
  std::int64_t numKVHeads_;
  std::int64_t headDim_;
  float ropeBaseFrequency_;
  ClippableLinear qProj_;
  ClippableLinear kProj_;
  ClippableLinear vProj_;
  ClippableLinear oProj_;
  VisionRMSNorm qNorm_;
  VisionRMSNorm kNorm_;
  VisionRMSNormNoScale vNorm_{1e-6f};
};

class VisionMLP {
 public:
  VisionMLP(const Gemma4VisionConfig& config, const WeightReader& weights);
  // down(gelu_tanh(gate(x)) × up(x)).
  at::Tensor operator()(const at::Tensor& x) const;

 private:
  ClippableLinear gateProj_;
  ClippableLinear upProj_;
  ClippableLinear downProj_;
};

class VisionTransformerBlock {
 public:
  VisionTransformerBlock(const Gemma4VisionConfig& config, const WeightReader& weights);
  at::Tensor operator()(const at::Tensor& x, const at::Tensor& positions,
                        const std::optional<at::Tensor>& mask) const;

 private:
  VisionAttention selfAttn_;
  VisionMLP mlp_;
  VisionRMSNorm inputLayernorm_;
  VisionRMSNorm postAttentionLayernorm_;
  VisionRMSNorm preFeedforwardLayernorm_;
  VisionRMSNorm postFeedforwardLayernorm_;
};

}  // namespace tessary::gemma4
