#include "Gemma4/Vision/VisionLayers.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/gelu.h>

#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Attention.h"
#include "Gemma4/Ops/Norms.h"
#include "Gemma4/Vision/VisionRoPE.h"

namespace tessary::gemma4 {
namespace {

ClippableLinear projection(const WeightReader& weights, std::string_view name, bool clipping, std::int64_t in,
                           std::int64_t out) {
  ClippableLinear layer = ClippableLinear::load(weights.child(name), false, clipping);
  if (layer.inputWidth() != in || layer.outputWidth() != out) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "." + std::string(name) + "\" must map " +
                                     std::to_string(in) + " to " + std::to_string(out) + " values");
  }
  return layer;
}

VisionRMSNorm norm(const WeightReader& weights, std::string_view name, std::int64_t width, float eps) {
  at::Tensor weight = weights.normWeight(std::string(name));
  if (weight.numel() != width) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "." + std::string(name) + "\" must hold " +
                                     std::to_string(width) + " values");
  }
  return VisionRMSNorm(weight.to(at::kFloat).reshape({width}).contiguous(), eps);
}

const Gemma4VisionConfig& checkedHeads(const Gemma4VisionConfig& config) {
  if (config.numAttentionHeads < 1 || config.numKeyValueHeads < 1 ||
      config.numAttentionHeads % config.numKeyValueHeads != 0) {
    throw TessaryError::unsupported("vision attention needs query heads that group over the key-value heads");
  }
  // Two rotary axes, each turning an even half of the head.
  if (config.headDim < 4 || config.headDim % 4 != 0) {
    throw TessaryError::unsupported("vision attention needs a head size divisible by 4, got " +
                                    std::to_string(config.headDim));
  }
  return config;
}

}  // namespace

at::Tensor VisionRMSNorm::operator()(const at::Tensor& x) const {
  return rmsNorm(x, weight_, eps_);
}

at::Tensor VisionRMSNormNoScale::operator()(const at::Tensor& x) const {
  return rmsNorm(x, std::nullopt, eps_);
}

VisionAttention::VisionAttention(const Gemma4VisionConfig& config, const WeightReader& weights)
    : numHeads_(checkedHeads(config).numAttentionHeads),
      numKVHeads_(config.numKeyValueHeads),
      headDim_(config.headDim),
      ropeBaseFrequency_(config.ropeTheta()),
      qProj_(
          projection(weights, "q_proj", config.useClippedLinears, config.hiddenSize, numHeads_ * headDim_)),
      kProj_(
          projection(weights, "k_proj", config.useClippedLinears, config.hiddenSize, numKVHeads_ * headDim_)),
      vProj_(
          projection(weights, "v_proj", config.useClippedLinears, config.hiddenSize, numKVHeads_ * headDim_)),
      oProj_(
          projection(weights, "o_proj", config.useClippedLinears, numHeads_ * headDim_, config.hiddenSize)),
      qNorm_(norm(weights, "q_norm", headDim_, 1e-6f)),
      kNorm_(norm(weights, "k_norm", headDim_, 1e-6f)) {}

at::Tensor VisionAttention::operator()(const at::Tensor& x, const at::Tensor& positions,
                                       const std::optional<at::Tensor>& mask) const {
  const std::int64_t batch = x.size(0);
  const std::int64_t length = x.size(1);
  at::Tensor q = qNorm_(qProj_(x).reshape({batch, length, numHeads_, headDim_}));
  at::Tensor k = kNorm_(kProj_(x).reshape({batch, length, numKVHeads_, headDim_}));
  const at::Tensor v = vNorm_(vProj_(x).reshape({batch, length, numKVHeads_, headDim_}));
  q = applyMultidimensionalRoPE(q, positions, ropeBaseFrequency_);
  k = applyMultidimensionalRoPE(k, positions, ropeBaseFrequency_);
  // Our attention serves every head size, so no padding to a kernel's size is needed.
  const at::Tensor o =
      scaledDotProductAttention(q.transpose(1, 2), k.transpose(1, 2), v.transpose(1, 2), 1.0f,
                                mask ? AttentionMask::fromArray(*mask) : AttentionMask::none());
  return oProj_(o.transpose(1, 2).reshape({batch, length, numHeads_ * headDim_}));
}

VisionMLP::VisionMLP(const Gemma4VisionConfig& config, const WeightReader& weights)
    : gateProj_(projection(weights, "gate_proj", config.useClippedLinears, config.hiddenSize,
                           config.intermediateSize)),
      upProj_(projection(weights, "up_proj", config.useClippedLinears, config.hiddenSize,
                         config.intermediateSize)),
      downProj_(projection(weights, "down_proj", config.useClippedLinears, config.intermediateSize,
                           config.hiddenSize)) {}

at::Tensor VisionMLP::operator()(const at::Tensor& x) const {
  return downProj_(at::gelu(gateProj_(x), "tanh") * upProj_(x));
}

VisionTransformerBlock::VisionTransformerBlock(const Gemma4VisionConfig& config, const WeightReader& weights)
    : selfAttn_(config, weights.child("self_attn")),
      mlp_(config, weights.child("mlp")),
      inputLayernorm_(norm(weights, "input_layernorm", config.hiddenSize, config.rmsNormEps)),
      postAttentionLayernorm_(
          norm(weights, "post_attention_layernorm", config.hiddenSize, config.rmsNormEps)),
      preFeedforwardLayernorm_(
          norm(weights, "pre_feedforward_layernorm", config.hiddenSize, config.rmsNormEps)),
      postFeedforwardLayernorm_(
          norm(weights, "post_feedforward_layernorm", config.hiddenSize, config.rmsNormEps)) {}

at::Tensor VisionTransformerBlock::operator()(const at::Tensor& x, const at::Tensor& positions,
                                              const std::optional<at::Tensor>& mask) const {
  const at::Tensor attended = postAttentionLayernorm_(selfAttn_(inputLayernorm_(x), positions, mask));
  const at::Tensor x1 = x + attended;
  return x1 + postFeedforwardLayernorm_(mlp_(preFeedforwardLayernorm_(x1)));
}

}  // namespace tessary::gemma4
