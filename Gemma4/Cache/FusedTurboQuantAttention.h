// Single-token attention straight from TurboQuant codes: one pass over the
// cached positions per query row with an online softmax, the positions
// split into partitions that run in parallel and are merged at the end.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <vector>

namespace tessary::gemma4 {

// rotatedQueries [M, D] float32 (already scaled, in the key codec's rotated
// space; row r reads key-value row r / repeat). keyNorms and valueNorms are
// float32 [B, H, T]; the index arrays int32 [B, H, >= T, W] (views are
// fine). Returns float32 [M, D] in the value codec's rotated space.
at::Tensor fusedMseAttention(const at::Tensor& rotatedQueries, const at::Tensor& keyNorms,
                             const at::Tensor& keyIndices, int keyBits, const std::vector<float>& keyLevels,
                             const at::Tensor& valueNorms, const at::Tensor& valueIndices, int valueBits,
                             const std::vector<float>& valueLevels, std::int64_t repeat, std::int64_t tokens);

}  // namespace tessary::gemma4
