#include "Gemma4/Multimodal/MultimodalEmbedder.h"

#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Norms.h"

namespace tessary::gemma4 {

at::Tensor RMSNormNoScale::operator()(const at::Tensor& x) const {
  return rmsNorm(x, std::nullopt, eps_);
}

MultimodalEmbedder::MultimodalEmbedder(const WeightReader& weights, std::int64_t embeddingDim,
                                       std::int64_t textHiddenSize, float eps)
    : embeddingProjection_(weights.linear("embedding_projection")), embeddingPreProjectionNorm_(eps) {
  if (embeddingProjection_.inputWidth() != embeddingDim ||
      embeddingProjection_.outputWidth() != textHiddenSize) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + ".embedding_projection\" must map " +
                                     std::to_string(embeddingDim) + " to " + std::to_string(textHiddenSize) +
                                     " values");
  }
}

at::Tensor MultimodalEmbedder::operator()(const at::Tensor& x) const {
  if (x.dim() < 1 || x.size(-1) != embeddingDim()) {
    throw TessaryError::invalidInput("the multimodal embedder takes vectors of " +
                                     std::to_string(embeddingDim()) + " values");
  }
  return embeddingProjection_(embeddingPreProjectionNorm_(x));
}

}  // namespace tessary::gemma4
