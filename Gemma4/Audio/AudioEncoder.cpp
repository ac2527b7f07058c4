#include "Gemma4/Audio/AudioEncoder.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/cos.h>
#include <ATen/ops/exp.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/sin.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros_like.h>

#include <algorithm>
#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

const Gemma4AudioConfig& checked(const Gemma4AudioConfig& config) {
  if (config.hiddenSize < 2 || config.hiddenSize % 2 != 0) {
    throw TessaryError::unsupported("the audio tower needs an even hidden size, got " +
                                    std::to_string(config.hiddenSize));
  }
  if (config.convKernelSize < 1)
    throw TessaryError::unsupported("the audio light convolution needs a kernel");
  return config;
}

}  // namespace

AudioRelPositionalEncoding::AudioRelPositionalEncoding(const Gemma4AudioConfig& config)
    : hiddenSize_(config.hiddenSize), maxPastHorizon_(config.maxPastHorizon()) {
  const std::int64_t half = hiddenSize_ / 2;
  // -ln(10000) spread over the half width: timescales from 1 to 10000.
  const float step = -9.2103405f / static_cast<float>(std::max<std::int64_t>(half - 1, 1));
  invTimescales_ = at::exp(at::arange(half, at::kFloat).mul(step)).unsqueeze(0);
}

at::Tensor AudioRelPositionalEncoding::operator()() const {
  const at::Tensor positions = at::arange(maxPastHorizon_, -1, -1, at::kFloat).unsqueeze(1);  // P ... 0
  const at::Tensor t = at::matmul(positions, invTimescales_);
  return at::cat({at::sin(t), at::cos(t)}, -1);
}

AudioEncoder::AudioEncoder(const Gemma4AudioConfig& config, const WeightReader& weights)
    : config_(checked(config)),
      relPosEnc_(config),
      subsampleConvProjection_(config, weights.child("subsample_conv_projection")) {
  const WeightReader layers = weights.child("layers");
  layers_.reserve(static_cast<std::size_t>(std::max<std::int64_t>(config.numHiddenLayers, 0)));
  for (std::int64_t i = 0; i < config.numHiddenLayers; ++i)
    layers_.emplace_back(config, layers.child(std::to_string(i)));
  if (config.outputProjDims) {
    outputProj_ = weights.linear("output_proj");
    outputProjBias_ = weights.child("output_proj").tensor("bias").to(at::kFloat).contiguous();
    if (outputProj_->inputWidth() != config.hiddenSize ||
        outputProj_->outputWidth() != *config.outputProjDims ||
        outputProjBias_->numel() != *config.outputProjDims) {
      throw TessaryError::invalidInput("\"" + weights.prefix() + ".output_proj\" must map " +
                                       std::to_string(config.hiddenSize) + " to " +
                                       std::to_string(*config.outputProjDims) + " values");
    }
  }
}

std::int64_t AudioEncoder::outputWidth() const {
  return config_.outputProjDims.value_or(config_.hiddenSize);
}

at::Tensor AudioEncoder::makeCausalValidMask() const {
  return audio_blocks::makeCausalValidMask(config_.attentionChunkSize, config_.maxPastHorizon(),
                                           config_.attentionContextRight);
}

std::pair<at::Tensor, at::Tensor> AudioEncoder::operator()(const at::Tensor& x,
                                                           const at::Tensor& audioMelMask) const {
  auto [h, m] = subsampleConvProjection_(x, audioMelMask.to(at::kBool));
  const at::Tensor causalValidMask = makeCausalValidMask();
  const at::Tensor positionEmbeddings = relPosEnc_();
  for (const ConformerBlock& block : layers_) h = block(h, m, causalValidMask, positionEmbeddings);
  if (outputProj_) h = (*outputProj_)(h) + *outputProjBias_;
  if (m.size(1) != h.size(1)) m = m.narrow(1, 0, h.size(1));
  return {at::where(m.unsqueeze(-1), at::zeros_like(h), h), m};
}

}  // namespace tessary::gemma4
