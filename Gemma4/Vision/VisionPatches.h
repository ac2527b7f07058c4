// Cutting images into patches, embedding them with their column and row,
// and pooling the encoded patches back into a fixed number of soft tokens.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>
#include <utility>

#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

struct PatchLayout {
  at::Tensor positions;  // int32 [B, maxPatches, 2]: (column, row) in row-major order, then (-1, -1)
  at::Tensor padding;    // bool [B, maxPatches], true at padding
};

// For pixel values [B, C, H, W] cut into `patchSize` squares.
PatchLayout patchPositionsAndPadding(const at::Tensor& pixelValues, std::int64_t patchSize,
                                     std::int64_t maxPatches);

class VisionPatchEmbedder {
 public:
  // `weights` points at "patch_embedder": "input_proj" (3·p² -> hidden) and
  // "position_embedding_table" [2, positionEmbeddingSize, hidden].
  VisionPatchEmbedder(std::int64_t hiddenSize, std::int64_t patchSize, std::int64_t positionEmbeddingSize,
                      const WeightReader& weights);

  // [B, C, H, W] -> [B, ph·pw, hidden]; each patch vector runs over patch
  // rows, then columns, then channels, with pixels mapped to 2·(x - 0.5).
  at::Tensor projectPatches(const at::Tensor& pixelValues) const;
  // The column row plus the row row of the table; coordinates outside the
  // table (padding's -1 included) and padding patches add nothing.
  at::Tensor positionEmbeddings(const at::Tensor& positions, const at::Tensor& padding) const;
  at::Tensor operator()(const at::Tensor& pixelValues, const at::Tensor& positions,
                        const at::Tensor& padding) const;

 private:
  std::int64_t hiddenSize_;
  std::int64_t patchSize_;
  std::int64_t positionEmbeddingSize_;
  Linear inputProj_;
  at::Tensor positionEmbeddingTable_;  // float32 [2, S, hidden]
};

// Averages the patches of each k × k cell (k = ⌊√(M / L)⌋) into one of L
// tokens. Returns (pooled [B, L, hidden], mask [B, L] true where a patch fell).
std::pair<at::Tensor, at::Tensor> averagePoolByPosition(const at::Tensor& hiddenStates,
                                                        const at::Tensor& positions,
                                                        std::int64_t outputLength);

class VisionPooler {
 public:
  VisionPooler(std::int64_t hiddenSize, std::int64_t defaultOutputLength);
  // Zeroes padding rows, pools to `outputLength` (default: defaultOutputLength)
  // when the patch count differs, scales by √hidden. The mask is the input
  // padding when no pooling happens.
  std::pair<at::Tensor, at::Tensor> operator()(const at::Tensor& hiddenStates, const at::Tensor& positions,
                                               const at::Tensor& padding,
                                               std::optional<std::int64_t> outputLength = std::nullopt) const;

 private:
  std::int64_t defaultOutputLength_;
  float rootHiddenSize_;
};

}  // namespace tessary::gemma4
