#include "Gemma4/Vision/UnifiedVisionEmbedder.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/clamp.h>
#include <ATen/ops/layer_norm.h>

#include <string>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

at::Tensor shaped(const WeightReader& weights, std::string_view name, at::IntArrayRef shape) {
  at::Tensor t = weights.tensor(name).to(at::kFloat).contiguous();
  if (t.sizes() != shape) {
    std::string expected;
    for (std::size_t i = 0; i < shape.size(); ++i) expected += (i ? ", " : "") + std::to_string(shape[i]);
    throw TessaryError::invalidInput("\"" + weights.prefix() + "." + std::string(name) + "\" must be [" +
                                     expected + "]");
  }
  return t;
}

}  // namespace

LayerNorm::LayerNorm(const WeightReader& weights, std::int64_t width, float eps)
    : width_(width),
      eps_(eps),
      weight_(shaped(weights, "weight", {width})),
      bias_(shaped(weights, "bias", {width})) {}

at::Tensor LayerNorm::operator()(const at::Tensor& x) const {
  return at::layer_norm(x.to(at::kFloat), {width_}, weight_, bias_, eps_);
}

Gemma4UnifiedVisionEmbedder::Gemma4UnifiedVisionEmbedder(const Gemma4UnifiedVisionConfig& config,
                                                         const WeightReader& weights)
    : config_(config),
      patchDim_(config.patchDim()),
      patchLn1_(weights.child("patch_ln1"), patchDim_),
      patchDense_(weights.linear("patch_dense")),
      patchDenseBias_(shaped(weights.child("patch_dense"), "bias", {config.mmEmbedDim})),
      patchLn2_(weights.child("patch_ln2"), config.mmEmbedDim),
      posNorm_(weights.child("pos_norm"), config.mmEmbedDim),
      posEmbedding_(shaped(weights, "pos_embedding", {config.mmPosembSize, 2, config.mmEmbedDim})) {
  if (patchDense_.inputWidth() != patchDim_ || patchDense_.outputWidth() != config.mmEmbedDim) {
    throw TessaryError::invalidInput("\"" + weights.prefix() + ".patch_dense\" must map " +
                                     std::to_string(patchDim_) + " to " + std::to_string(config.mmEmbedDim) +
                                     " values");
  }
}

at::Tensor Gemma4UnifiedVisionEmbedder::operator()(const at::Tensor& patches,
                                                   const std::optional<at::Tensor>& imagePositionIds) const {
  at::Tensor x = patches;
  if (x.dim() == 4 && x.size(3) == patchDim_) x = x.reshape({x.size(0), -1, patchDim_});
  if (x.dim() != 3 || x.size(2) != patchDim_) {
    throw TessaryError::invalidInput("unified image patches must be [images, patches, " +
                                     std::to_string(patchDim_) + "]");
  }
  at::Tensor h = patchLn2_(patchDense_(patchLn1_(x)) + patchDenseBias_);
  if (imagePositionIds) {
    const at::Tensor ids = imagePositionIds->to(at::kLong);
    if (ids.dim() != 3 || ids.size(0) != x.size(0) || ids.size(1) != x.size(1) || ids.size(2) != 2) {
      throw TessaryError::invalidInput("image position ids must be [images, patches, 2]");
    }
    if (ids.numel() > 0 && ids.max().item<std::int64_t>() >= config_.mmPosembSize) {
      throw TessaryError::invalidInput("an image position lies beyond the " +
                                       std::to_string(config_.mmPosembSize) +
                                       " rows of the position embedding");
    }
    const at::Tensor pos = at::clamp_min(ids, 0);
    const at::Tensor valid = ids.ne(-1).to(h.scalar_type());
    for (std::int64_t axis = 0; axis < 2; ++axis) {
      const at::Tensor table = posEmbedding_.select(1, axis);  // [S, width]
      const at::Tensor column = pos.select(-1, axis);
      const at::Tensor rows = table.index_select(0, column.reshape({-1}))
                                  .reshape({column.size(0), column.size(1), table.size(1)});
      h = h + rows * valid.select(-1, axis).unsqueeze(-1);
    }
  }
  return posNorm_(h);
}

}  // namespace tessary::gemma4
