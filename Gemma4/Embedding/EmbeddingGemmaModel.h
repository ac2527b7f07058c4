// The EmbeddingGemma stack on libtorch: token embeddings scaled by the width,
// Gemma 3 layers attending in both directions, the final norm, then the
// dense head that maps every token into the embedding space.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <vector>

#include "Gemma4/Embedding/EmbeddingGemmaConfig.h"
#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Ops/RoPE.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

class EmbeddingGemmaModel {
 public:
  // `weights` keyed "model.layers.N…" (the "model." prefix may be absent),
  // the dense head as "dense.K.linear…" or "dense.K…". Throws
  // TessaryError::notFound naming a missing weight.
  EmbeddingGemmaModel(const EmbeddingGemmaConfig& config, const TensorMap& weights);

  // ids [T] -> [T, width]: every token's vector in the embedding space (the
  // dense head is linear, so their mean is the pooled text's vector).
  at::Tensor tokenVectors(const std::vector<std::int64_t>& ids) const;
  std::int64_t width() const;

 private:
  struct Layer {
    Linear q, k, v, o, gate, up, down;
    at::Tensor qNorm, kNorm, inputNorm, postAttentionNorm, preFeedforwardNorm, postFeedforwardNorm;
    bool sliding = true;
  };
  at::Tensor attention(const Layer& layer, const at::Tensor& x) const;

  EmbeddingGemmaConfig config_;
  Embedding embed_;
  std::vector<Layer> layers_;
  at::Tensor finalNorm_;
  struct DenseLayer {
    Linear linear;
    std::optional<at::Tensor> bias;
  };
  std::vector<DenseLayer> dense_;
  RoPEWrapper localRope_, globalRope_;
};

}  // namespace tessary::gemma4
