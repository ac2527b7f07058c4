#include "Gemma4/Audio/RandomAudioWeights.h"

#include <ATen/CPUGeneratorImpl.h>
#include <ATen/core/Generator.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/scalar_tensor.h>

#include <cmath>
#include <string>
#include <vector>

namespace tessary::gemma4 {
namespace {

class Builder {
 public:
  Builder(const RandomAudioWeightOptions& options)
      : options_(options), generator_(at::make_generator<at::CPUGeneratorImpl>(options.seed)) {}

  at::Tensor normal(std::vector<std::int64_t> shape, float std) {
    return at::randn(shape, generator_, at::TensorOptions().dtype(at::kFloat)).mul_(std);
  }

  void matrix(const std::string& key, std::int64_t out, std::int64_t in) {
    weights[key + ".weight"] = normal({out, in}, 1.0f / std::sqrt(static_cast<float>(in)));
  }

  void clippable(const std::string& key, std::int64_t out, std::int64_t in) {
    matrix(key + ".linear", out, in);
    if (!options_.clipBound) return;
    const float b = *options_.clipBound;
    weights[key + ".input_min"] = at::scalar_tensor(-b, at::kFloat);
    weights[key + ".input_max"] = at::scalar_tensor(b, at::kFloat);
    weights[key + ".output_min"] = at::scalar_tensor(-b, at::kFloat);
    weights[key + ".output_max"] = at::scalar_tensor(b, at::kFloat);
  }

  void norm(const std::string& key, std::int64_t width) {
    weights[key + ".weight"] = normal({width}, 0.1f).add_(1.0f);
  }

  TensorMap weights;

 private:
  RandomAudioWeightOptions options_;
  at::Generator generator_;
};

}  // namespace

TensorMap randomAudioWeights(const Gemma4AudioConfig& config, const RandomAudioWeightOptions& options) {
  Builder b(options);
  const std::string root = "audio_tower.";
  const std::int64_t h = config.hiddenSize;
  const std::int64_t heads = config.numAttentionHeads;
  const std::int64_t headDim = h / heads;
  const auto& channels = config.subsamplingConvChannels;

  std::int64_t in = 1;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::string layer = root + "subsample_conv_projection.layer" + std::to_string(i) + ".";
    // Channels-last [out, kH, kW, in], as the checkpoint stores convolutions.
    b.weights[layer + "conv.weight"] =
        b.normal({channels[i], 3, 3, in}, 1.0f / std::sqrt(9.0f * static_cast<float>(in)));
    b.norm(layer + "norm", channels[i]);
    in = channels[i];
  }
  b.matrix(root + "subsample_conv_projection.input_proj_linear", h,
           channels.empty() ? 0 : channels.back() * 32);

  for (std::int64_t i = 0; i < config.numHiddenLayers; ++i) {
    const std::string layer = root + "layers." + std::to_string(i) + ".";
    for (const char* ff : {"feed_forward1.", "feed_forward2."}) {
      b.norm(layer + ff + "pre_layer_norm", h);
      b.clippable(layer + ff + "ffw_layer_1", 4 * h, h);
      b.clippable(layer + ff + "ffw_layer_2", h, 4 * h);
      b.norm(layer + ff + "post_layer_norm", h);
    }
    const std::string attn = layer + "self_attn.";
    for (const char* proj : {"q_proj", "k_proj", "v_proj"}) b.clippable(attn + proj, heads * headDim, h);
    b.clippable(attn + "post", h, h);
    b.matrix(attn + "relative_k_proj", heads * headDim, h);
    b.weights[attn + "per_dim_scale"] = b.normal({headDim}, 0.5f);
    const std::string conv = layer + "lconv1d.";
    b.norm(conv + "pre_layer_norm", h);
    b.clippable(conv + "linear_start", 2 * h, h);
    b.weights[conv + "depthwise_conv1d.weight"] =
        b.normal({h, config.convKernelSize, 1}, 1.0f / std::sqrt(static_cast<float>(config.convKernelSize)));
    b.norm(conv + "conv_norm", h);
    b.clippable(conv + "linear_end", h, h);
    for (const char* n : {"norm_pre_attn", "norm_post_attn", "norm_out"}) b.norm(layer + n, h);
  }
  if (config.outputProjDims) {
    b.matrix(root + "output_proj", *config.outputProjDims, h);
    b.weights[root + "output_proj.bias"] = b.normal({*config.outputProjDims}, 0.1f);
  }
  return std::move(b.weights);
}

}  // namespace tessary::gemma4
