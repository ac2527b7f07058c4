// Rotary position embeddings over one or more position axes: an image patch
// turns half of each head by its column and the other half by its row.
#pragma once

#include <ATen/core/Tensor.h>

namespace tessary::gemma4 {

// The last axis's second half negated, followed by its first half.
at::Tensor rotateHalf(const at::Tensor& x);

// x [B, N, heads, D]; positions [B, N] (one position per token) or
// [B, N, P] (P position axes, D split into P slices of 2·(D / 2P) channels,
// slice i turned by component i). Frequencies base^(2j / width). Throws
// TessaryError::invalidInput when D does not split into P even slices.
at::Tensor applyMultidimensionalRoPE(const at::Tensor& x, const at::Tensor& positions, float base);

}  // namespace tessary::gemma4
