// Placing soft tokens at their placeholders: the k-th marked element of the
// input receives the k-th element of the source, in flattened order.
#pragma once

#include <ATen/core/Tensor.h>

namespace tessary::gemma4 {

// input and mask of the same shape; returns input's shape with the marked
// elements replaced, in order, by source's elements. Every marked element
// needs its own source element: an empty source for a non-empty mask, or a
// source whose size differs from the number of marked elements, throws
// TessaryError::invalidInput rather than reusing source elements.
at::Tensor maskedScatter(const at::Tensor& input, const at::Tensor& mask, const at::Tensor& source);

}  // namespace tessary::gemma4
