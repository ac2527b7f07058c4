#include "Gemma4/Ops/Norms.h"

#include <ATen/ops/empty.h>

#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/ParallelFor.h"

namespace tessary::gemma4 {

at::Tensor rmsNorm(const at::Tensor& x, const std::optional<at::Tensor>& weight, float eps) {
  const std::int64_t width = x.size(-1);
  const at::Tensor input = x.to(at::kFloat).contiguous();
  at::Tensor scale;
  if (weight) {
    if (weight->numel() != width)
      throw TessaryError::invalidInput("norm weight does not match the input width");
    scale = weight->to(at::kFloat).contiguous();
  }
  at::Tensor out = at::empty(input.sizes(), at::kFloat);
  const float* in = input.data_ptr<float>();
  const float* w = weight ? scale.data_ptr<float>() : nullptr;
  float* o = out.data_ptr<float>();
  const std::int64_t rows = width == 0 ? 0 : input.numel() / width;
  at::parallel_for(0, rows, 16, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t r = begin; r < end; ++r) {
      const float* xr = in + r * width;
      float* orow = o + r * width;
      float squares = 0;
#pragma omp simd reduction(+ : squares)
      for (std::int64_t i = 0; i < width; ++i) squares += xr[i] * xr[i];
      const float factor = 1.0f / std::sqrt(squares / static_cast<float>(width) + eps);
      if (w) {
#pragma omp simd
        for (std::int64_t i = 0; i < width; ++i) orow[i] = xr[i] * factor * w[i];
      } else {
#pragma omp simd
        for (std::int64_t i = 0; i < width; ++i) orow[i] = xr[i] * factor;
      }
    }
  });
  return x.scalar_type() == at::kFloat ? out : out.to(x.scalar_type());
}

}  // namespace tessary::gemma4
