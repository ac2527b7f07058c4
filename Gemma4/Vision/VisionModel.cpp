#include "Gemma4/Vision/VisionModel.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>
#include <ATen/ops/zeros_like.h>

#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

const Gemma4VisionConfig& checked(const Gemma4VisionConfig& config) {
  if (config.patchSize < 1 || config.poolingKernelSize < 1 || config.defaultOutputLength < 1 ||
      config.hiddenSize < 1 || config.numHiddenLayers < 0) {
    throw TessaryError::unsupported(
        "the vision configuration needs positive patch, pooling, output and hidden sizes");
  }
  return config;
}

std::string shapeText(const at::Tensor& t) {
  std::string text = "[";
  for (std::int64_t d = 0; d < t.dim(); ++d) text += (d ? ", " : "") + std::to_string(t.size(d));
  return text + "]";
}

at::Tensor vectorOf(const WeightReader& weights, std::string_view name, std::int64_t width) {
  at::Tensor t = weights.tensor(name).to(at::kFloat).contiguous();
  if (t.numel() != width) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + "." + std::string(name) + "\" must hold " +
                                     std::to_string(width) + " values");
  }
  return t.reshape({width});
}

}  // namespace

VisionModel::VisionModel(const Gemma4VisionConfig& config, const WeightReader& weights)
    : config_(checked(config)),
      patchSize_(config.patchSize),
      defaultOutputLength_(config.defaultOutputLength),
      maxPatches_(config.maxPatches()),
      patchEmbedder_(config.hiddenSize, config.patchSize, config.positionEmbeddingSize,
                     weights.child("patch_embedder")),
      pooler_(config.hiddenSize, config.defaultOutputLength) {
  const WeightReader layers = weights.child("encoder").child("layers");
  layers_.reserve(static_cast<std::size_t>(config.numHiddenLayers));
  for (std::int64_t i = 0; i < config.numHiddenLayers; ++i)
    layers_.emplace_back(config_, layers.child(std::to_string(i)));
  if (config.standardize) {
    stdBias_ = vectorOf(weights, "std_bias", config.hiddenSize);
    stdScale_ = vectorOf(weights, "std_scale", config.hiddenSize);
  }
}

void VisionModel::checkInput(const at::Tensor& pixelValues) const {
  if (pixelValues.dim() != 4 || pixelValues.size(0) < 1 || pixelValues.size(1) != 3) {
    throw TessaryError::invalidInput("the vision tower takes pixel values [images, 3, height, width], got " +
                                     shapeText(pixelValues));
  }
  const std::int64_t height = pixelValues.size(2);
  const std::int64_t width = pixelValues.size(3);
  if (height < patchSize_ || width < patchSize_ || height % patchSize_ != 0 || width % patchSize_ != 0) {
    throw TessaryError::invalidInput("image sides " + std::to_string(height) + " x " + std::to_string(width) +
                                     " are not whole multiples of the patch size " +
                                     std::to_string(patchSize_));
  }
  const std::int64_t patches = (height / patchSize_) * (width / patchSize_);
  if (patches > maxPatches_) {
    throw TessaryError::invalidInput("an image of " + std::to_string(patches) +
                                     " patches exceeds the tower's " + std::to_string(maxPatches_));
  }
}

at::Tensor VisionModel::operator()(const at::Tensor& pixelValues) const {
  checkInput(pixelValues);
  const std::int64_t batch = pixelValues.size(0);
  const std::int64_t n = (pixelValues.size(2) / patchSize_) * (pixelValues.size(3) / patchSize_);
  const PatchLayout layout = patchPositionsAndPadding(pixelValues, patchSize_, maxPatches_);

  at::Tensor h =
      patchEmbedder_(pixelValues, layout.positions.narrow(1, 0, n), layout.padding.narrow(1, 0, n));
  if (maxPatches_ > n) h = at::cat({h, at::zeros({batch, maxPatches_ - n, h.size(2)}, h.options())}, 1);

  // Real patches see each other both ways; padding sees nothing and is seen by nothing.
  const at::Tensor valid = layout.padding.logical_not();
  const at::Tensor allowed = valid.unsqueeze(2).logical_and(valid.unsqueeze(1)).unsqueeze(1);
  for (const VisionTransformerBlock& block : layers_) h = block(h, layout.positions, allowed);

  h = pooler_(h, layout.positions, layout.padding).first.narrow(1, 0, defaultOutputLength_);
  if (stdBias_ && stdScale_) h = (h - *stdBias_) * *stdScale_;
  return h;
}

}  // namespace tessary::gemma4
