// The image input of the unified Gemma 4 checkpoints: patches the image
// processor already cut and flattened are normalised, projected to the
// multimodal width and given learned column and row embeddings.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>

#include "Gemma4/Config/Gemma4UnifiedConfig.h"
#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

// Layer norm over the last axis with a learned scale and bias, eps 1e-5.
class LayerNorm {
 public:
  // `weights` points at the norm ("weight" and "bias", each [width]).
  LayerNorm(const WeightReader& weights, std::int64_t width, float eps = 1e-5f);
  at::Tensor operator()(const at::Tensor& x) const;

 private:
  std::int64_t width_;
  float eps_;
  at::Tensor weight_;
  at::Tensor bias_;
};

class Gemma4UnifiedVisionEmbedder {
 public:
  // `weights` points at "vision_embedder". Throws TessaryError for a missing
  // or misshapen weight.
  Gemma4UnifiedVisionEmbedder(const Gemma4UnifiedVisionConfig& config, const WeightReader& weights);

  // patches [B, N, patchDim] or [B, rows, cols, patchDim]; position ids
  // [B, N, 2] integers (x, y), -1 per component for padding -> [B, N,
  // mmEmbedDim]. Throws TessaryError::invalidInput for other shapes and for
  // a position at or beyond mmPosembSize.
  at::Tensor operator()(const at::Tensor& patches, const std::optional<at::Tensor>& imagePositionIds) const;

  const Gemma4UnifiedVisionConfig& config() const { return config_; }
  std::int64_t patchDim() const { return patchDim_; }

 private:
  Gemma4UnifiedVisionConfig config_;
  std::int64_t patchDim_;
  LayerNorm patchLn1_;
  Linear patchDense_;  // patchDim -> mmEmbedDim
  at::Tensor patchDenseBias_;
  LayerNorm patchLn2_;
  LayerNorm posNorm_;
  at::Tensor posEmbedding_;  // [mmPosembSize, 2, mmEmbedDim]
};

}  // namespace tessary::gemma4
