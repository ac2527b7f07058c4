#include "Gemma4/Audio/AudioSubsampling.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/conv2d.h>
#include <ATen/ops/layer_norm.h>
#include <ATen/ops/relu.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros_like.h>

#include <string>
#include <tuple>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

constexpr std::int64_t kKernel = 3;

std::string shapeText(const at::Tensor& t) {
  std::string s = "[";
  for (std::int64_t d = 0; d < t.dim(); ++d) s += (d ? ", " : "") + std::to_string(t.size(d));
  return s + "]";
}

// The convolution weight as libtorch wants it, [out, in, kH, kW].
at::Tensor channelsFirst(const at::Tensor& stored, std::int64_t in, std::int64_t out,
                         const std::string& key) {
  if (stored.dim() == 4 && stored.size(0) == out) {
    if (stored.size(1) == kKernel && stored.size(2) == kKernel && stored.size(3) == in) {
      return stored.permute({0, 3, 1, 2}).to(at::kFloat).contiguous();
    }
    if (stored.size(1) == in && stored.size(2) == kKernel && stored.size(3) == kKernel) {
      return stored.to(at::kFloat).contiguous();
    }
  }
  throw TessaryError::invalidInput("\"" + key + "\" has shape " + shapeText(stored) + ", expected [" +
                                   std::to_string(out) + ", 3, 3, " + std::to_string(in) + "]");
}

}  // namespace

std::int64_t subsampledLength(std::int64_t frames) {
  return frames < 1 ? 0 : (frames - 1) / 2 + 1;
}

SSCPConvBlock::SSCPConvBlock(const Gemma4AudioConfig& config, std::int64_t index, const WeightReader& weights)
    : eps_(config.rmsNormEps) {
  const auto& channels = config.subsamplingConvChannels;
  const std::int64_t in = index == 0 ? 1 : channels.at(static_cast<std::size_t>(index - 1));
  const std::int64_t out = channels.at(static_cast<std::size_t>(index));
  convWeight_ = channelsFirst(weights.tensor("conv.weight"), in, out, weights.prefix() + ".conv.weight");
  normWeight_ = weights.normWeight("norm");
  if (normWeight_.numel() != out) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + ".norm.weight\" must hold " +
                                     std::to_string(out) + " values");
  }
}

std::pair<at::Tensor, at::Tensor> SSCPConvBlock::operator()(const at::Tensor& x,
                                                            const at::Tensor& mask) const {
  const at::Tensor padding = mask.to(at::kBool).unsqueeze(-1).unsqueeze(-1);
  const at::Tensor zeroed = at::where(padding, at::zeros_like(x), x.to(at::kFloat));
  // One zero frame and one zero band on each side, then kernel 3 with stride 2.
  const at::Tensor conv = at::conv2d(zeroed.permute({0, 3, 1, 2}), convWeight_, c10::nullopt,
                                     at::IntArrayRef{timeStride, 2}, at::IntArrayRef{1, 1})
                              .permute({0, 2, 3, 1});
  const std::int64_t frames = conv.size(1);
  const at::Tensor maskOut = mask.slice(1, 0, mask.size(1), timeStride).narrow(1, 0, frames);
  const at::Tensor normed = at::layer_norm(conv, {normWeight_.numel()}, normWeight_, {}, eps_);
  return {at::relu(normed), maskOut};
}

SubSampleConvProjection::SubSampleConvProjection(const Gemma4AudioConfig& config,
                                                 const WeightReader& weights) {
  if (config.subsamplingConvChannels.size() != 2) {
    throw TessaryError::unsupported(
        "the audio tower needs exactly two sub-sampling convolution channel counts, got " +
        std::to_string(config.subsamplingConvChannels.size()));
  }
  layers_.emplace_back(config, 0, weights.child("layer0"));
  layers_.emplace_back(config, 1, weights.child("layer1"));
  inputProjLinear_ = weights.linear("input_proj_linear");
  const std::int64_t flattened =
      config.subsamplingConvChannels.back() * subsampledLength(subsampledLength(kAudioMelBands));
  if (inputProjLinear_.inputWidth() != flattened || inputProjLinear_.outputWidth() != config.hiddenSize) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + ".input_proj_linear\" must map " +
                                     std::to_string(flattened) + " to " + std::to_string(config.hiddenSize) +
                                     " values");
  }
}

std::pair<at::Tensor, at::Tensor> SubSampleConvProjection::operator()(const at::Tensor& x,
                                                                      const at::Tensor& mask) const {
  if (x.dim() != 3 || x.size(2) != kAudioMelBands) {
    throw TessaryError::invalidInput("audio features must be [batch, frames, 128], got " + shapeText(x));
  }
  if (mask.dim() != 2 || mask.size(0) != x.size(0) || mask.size(1) != x.size(1)) {
    throw TessaryError::invalidInput("the audio mask must be [batch, frames] like the features");
  }
  auto [h, m] = layers_[0](x.unsqueeze(-1), mask);  // time as height, mel bands as width
  std::tie(h, m) = layers_[1](h, m);
  // Mel positions major, channels minor.
  return {inputProjLinear_(h.reshape({h.size(0), h.size(1), -1})), m};
}

}  // namespace tessary::gemma4
