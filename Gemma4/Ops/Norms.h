// RMS normalisation over the last axis, computed in float32.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>

namespace tessary::gemma4 {

// x / sqrt(mean(x^2) + eps), times `weight` (used as stored, no added 1)
// when given. The result has x's element type.
at::Tensor rmsNorm(const at::Tensor& x, const std::optional<at::Tensor>& weight, float eps);

// residual + rmsNorm(x, weight, eps) in one pass over float32 rows, the same
// floats as the two steps; other element types take the two steps.
at::Tensor addRmsNorm(const at::Tensor& residual, const at::Tensor& x, const at::Tensor& weight, float eps);

}  // namespace tessary::gemma4
