// A conformer block of the audio tower: half feed-forward, chunked local
// attention, causal light convolution, half feed-forward, each with clipped
// residual paths.
#pragma once

#include <ATen/core/Tensor.h>

#include <string_view>

#include "Gemma4/Audio/AudioAttention.h"
#include "Gemma4/Audio/ClippableLinear.h"
#include "Gemma4/Config/Gemma4TowerConfigs.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

// RMS norm over the last axis with its learned weight used as stored.
class AudioRMSNorm {
 public:
  AudioRMSNorm(const WeightReader& weights, std::string_view name, std::int64_t width, float eps);
  at::Tensor operator()(const at::Tensor& x) const;

 private:
  at::Tensor weight_;
  float eps_;
};

// The block norms use this eps whatever the configuration says.
inline constexpr float kConformerNormEps = 1e-6f;

class ConformerFeedForward {
 public:
  ConformerFeedForward(const Gemma4AudioConfig& config, const WeightReader& weights);
  // x + residualWeight * post_norm(ffw2(SiLU(ffw1(pre_norm(clip(x)))))), clipped before post_norm.
  at::Tensor operator()(const at::Tensor& x) const;

 private:
  float gradientClipping_;
  float residualWeight_;
  AudioRMSNorm preLayerNorm_;
  ClippableLinear ffwLayer1_;
  ClippableLinear ffwLayer2_;
  AudioRMSNorm postLayerNorm_;
};

class ConformerLightConv1d {
 public:
  // "depthwise_conv1d.weight" is [hidden, kernel, 1] ([hidden, 1, kernel] is accepted too).
  ConformerLightConv1d(const Gemma4AudioConfig& config, const WeightReader& weights);
  // Gated linear unit, causal depthwise convolution, norm, SiLU, projection, residual.
  // Output frame t depends only on frames t - kernel + 1 ... t.
  at::Tensor operator()(const at::Tensor& x) const;

 private:
  float gradientClipping_;
  std::int64_t causalPadding_;
  AudioRMSNorm preLayerNorm_;
  ClippableLinear linearStart_;
  at::Tensor depthwiseWeight_;  // [hidden, 1, kernel], as libtorch's grouped conv1d wants it
  AudioRMSNorm convNorm_;
  ClippableLinear linearEnd_;
};

class ConformerBlock {
 public:
  // `weights` points at "layers.<i>".
  ConformerBlock(const Gemma4AudioConfig& config, const WeightReader& weights);
  // x [B, T, hidden], mask [B, T] true at padding -> [B, T, hidden].
  at::Tensor operator()(const at::Tensor& x, const at::Tensor& mask, const at::Tensor& causalValidMask,
                        const at::Tensor& positionEmbeddings) const;

 private:
  float gradientClipping_;
  ConformerFeedForward feedForward1_;
  AudioAttention selfAttn_;
  ConformerLightConv1d lconv1d_;
  ConformerFeedForward feedForward2_;
  AudioRMSNorm normPreAttn_;
  AudioRMSNorm normPostAttn_;
  AudioRMSNorm normOut_;
};

}  // namespace tessary::gemma4
