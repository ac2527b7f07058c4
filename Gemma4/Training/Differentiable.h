// The runtime's hand-written kernels (RMS norm, rotary embedding, quantised
// matmul and lookups) with backward passes, for training. When no input
// needs a gradient (under at::NoGradGuard, or with everything frozen) each
// call is the plain kernel, so inference keeps its speed.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Gemma4/Ops/Quantized.h"

namespace tessary::gemma4 {

// rmsNorm (Ops/Norms.h) with gradients for x and the weight.
at::Tensor differentiableRmsNorm(const at::Tensor& x, const std::optional<at::Tensor>& weight, float eps);

// applyRotary (Ops/RoPE.h) with the gradient for x: the turn backwards.
at::Tensor differentiableRotary(const at::Tensor& x, bool traditional, const std::vector<float>& inverseFrequencies,
                                std::int64_t offset, float scale);

// quantizedMatmul (Ops/Quantized.h) with the gradient for x only: the
// packed base is frozen.
at::Tensor differentiableQuantizedMatmul(const at::Tensor& x, const QuantizedTensor& weight);

// Rows of a float table [rows, width] picked by ids, with the table's
// gradient added row by row; ids outside the table are refused.
at::Tensor differentiableLookup(const at::Tensor& table, const at::Tensor& ids);

}  // namespace tessary::gemma4
