// The projection of a tower's output into the text embedding width: an RMS
// norm without a learned scale, then a linear layer without bias.
#pragma once

#include <ATen/core/Tensor.h>

#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

class RMSNormNoScale {
 public:
  explicit RMSNormNoScale(float eps) : eps_(eps) {}
  at::Tensor operator()(const at::Tensor& x) const;
  float eps() const { return eps_; }

 private:
  float eps_;
};

class MultimodalEmbedder {
 public:
  // `weights` points at the embedder ("embed_vision", "embed_audio"):
  // "embedding_projection" maps embeddingDim to textHiddenSize. Throws
  // TessaryError for a missing or misshapen projection.
  MultimodalEmbedder(const WeightReader& weights, std::int64_t embeddingDim, std::int64_t textHiddenSize,
                     float eps);

  // [..., embeddingDim] -> [..., textHiddenSize], float32.
  at::Tensor operator()(const at::Tensor& x) const;

  std::int64_t embeddingDim() const { return embeddingProjection_.inputWidth(); }
  std::int64_t textHiddenSize() const { return embeddingProjection_.outputWidth(); }

 private:
  Linear embeddingProjection_;
  RMSNormNoScale embeddingPreProjectionNorm_;
};

}  // namespace tessary::gemma4
