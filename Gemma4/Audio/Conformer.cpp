#include "Gemma4/Audio/Conformer.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/clamp.h>
#include <ATen/ops/constant_pad_nd.h>
#include <ATen/ops/conv1d.h>
#include <ATen/ops/glu.h>
#include <ATen/ops/silu.h>

#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Norms.h"

namespace tessary::gemma4 {
namespace {

at::Tensor clip(const at::Tensor& x, float bound) {
  return at::clamp(x, -bound, bound);
}

at::Tensor depthwiseWeight(const WeightReader& weights, std::int64_t hidden, std::int64_t kernel) {
  const at::Tensor stored = weights.tensor("depthwise_conv1d.weight").to(at::kFloat);
  const std::string key = weights.prefix() + ".depthwise_conv1d.weight";
  if (stored.dim() == 3 && stored.size(0) == hidden) {
    if (stored.size(1) == kernel && stored.size(2) == 1) return stored.permute({0, 2, 1}).contiguous();
    if (stored.size(1) == 1 && stored.size(2) == kernel) return stored.contiguous();
  }
  throw TessaryError::invalidInput("\"" + key + "\" must be [" + std::to_string(hidden) + ", " +
                                   std::to_string(kernel) + ", 1]");
}

}  // namespace

AudioRMSNorm::AudioRMSNorm(const WeightReader& weights, std::string_view name, std::int64_t width, float eps)
    : weight_(weights.normWeight(name)), eps_(eps) {
  if (weight_.numel() != width) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "." + std::string(name) +
                                     ".weight\" must hold " + std::to_string(width) + " values");
  }
}

at::Tensor AudioRMSNorm::operator()(const at::Tensor& x) const {
  return rmsNorm(x, weight_, eps_);
}

ConformerFeedForward::ConformerFeedForward(const Gemma4AudioConfig& config, const WeightReader& weights)
    : gradientClipping_(config.gradientClipping),
      residualWeight_(config.residualWeight),
      preLayerNorm_(weights, "pre_layer_norm", config.hiddenSize, kConformerNormEps),
      ffwLayer1_(ClippableLinear::load(weights.child("ffw_layer_1"), false, true)),
      ffwLayer2_(ClippableLinear::load(weights.child("ffw_layer_2"), false, true)),
      postLayerNorm_(weights, "post_layer_norm", config.hiddenSize, kConformerNormEps) {}

at::Tensor ConformerFeedForward::operator()(const at::Tensor& x) const {
  at::Tensor y = preLayerNorm_(clip(x, gradientClipping_));
  y = ffwLayer2_(at::silu(ffwLayer1_(y)));
  y = postLayerNorm_(clip(y, gradientClipping_));
  return x + y * residualWeight_;
}

ConformerLightConv1d::ConformerLightConv1d(const Gemma4AudioConfig& config, const WeightReader& weights)
    : gradientClipping_(config.gradientClipping),
      causalPadding_(config.convKernelSize - 1),
      preLayerNorm_(weights, "pre_layer_norm", config.hiddenSize, config.rmsNormEps),
      linearStart_(ClippableLinear::load(weights.child("linear_start"), false, true)),
      depthwiseWeight_(depthwiseWeight(weights, config.hiddenSize, config.convKernelSize)),
      convNorm_(weights, "conv_norm", config.hiddenSize, config.rmsNormEps),
      linearEnd_(ClippableLinear::load(weights.child("linear_end"), false, true)) {}

at::Tensor ConformerLightConv1d::operator()(const at::Tensor& x) const {
  at::Tensor y = at::glu(linearStart_(preLayerNorm_(x)), -1);  // first half * sigmoid(second half)
  // Causal: kernel - 1 zero frames before, none after; the last tap reads frame t itself.
  const at::Tensor channelsFirst = at::constant_pad_nd(y.transpose(1, 2), {causalPadding_, 0}, 0);
  y = at::conv1d(channelsFirst, depthwiseWeight_, c10::nullopt, at::IntArrayRef{1}, at::IntArrayRef{0},
                 at::IntArrayRef{1}, depthwiseWeight_.size(0))
          .transpose(1, 2);
  y = linearEnd_(at::silu(convNorm_(clip(y, gradientClipping_))));
  return y + x;
}

ConformerBlock::ConformerBlock(const Gemma4AudioConfig& config, const WeightReader& weights)
    : gradientClipping_(config.gradientClipping),
      feedForward1_(config, weights.child("feed_forward1")),
      selfAttn_(config, weights.child("self_attn")),
      lconv1d_(config, weights.child("lconv1d")),
      feedForward2_(config, weights.child("feed_forward2")),
      normPreAttn_(weights, "norm_pre_attn", config.hiddenSize, kConformerNormEps),
      normPostAttn_(weights, "norm_post_attn", config.hiddenSize, kConformerNormEps),
      normOut_(weights, "norm_out", config.hiddenSize, kConformerNormEps) {}

at::Tensor ConformerBlock::operator()(const at::Tensor& x, const at::Tensor& mask,
                                      const at::Tensor& causalValidMask,
                                      const at::Tensor& positionEmbeddings) const {
  at::Tensor h = feedForward1_(x);
  at::Tensor a = normPreAttn_(clip(h, gradientClipping_));
  a = clip(selfAttn_(a, mask, causalValidMask, positionEmbeddings), gradientClipping_);
  h = h + normPostAttn_(a);
  // Padding frames are zeroed before the convolution can carry them forward.
  h = h * mask.to(at::kBool).logical_not().unsqueeze(-1).to(h.scalar_type());
  h = feedForward2_(lconv1d_(h));
  return normOut_(clip(h, gradientClipping_));
}

}  // namespace tessary::gemma4
