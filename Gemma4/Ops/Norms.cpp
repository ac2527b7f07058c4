#include "Gemma4/Ops/Norms.h"

#include <ATen/ops/empty.h>

#include <cmath>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/ParallelFor.h"

namespace tessary::gemma4 {

namespace {

// out = x / sqrt(mean(x^2) + eps) * weight (when given), plus residual (when given), row by row.
void normaliseRows(const float* in, const float* w, const float* residual, std::int64_t rows, std::int64_t width,
                   float eps, float* o) {
  at::parallel_for(0, rows, 16, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t r = begin; r < end; ++r) {
      const float* xr = in + r * width;
      float* orow = o + r * width;
      float squares = 0;
#pragma omp simd reduction(+ : squares)
      for (std::int64_t i = 0; i < width; ++i) squares += xr[i] * xr[i];
      const float factor = 1.0f / std::sqrt(squares / static_cast<float>(width) + eps);
      if (w && residual) {
        const float* rr = residual + r * width;
#pragma omp simd
        for (std::int64_t i = 0; i < width; ++i) orow[i] = rr[i] + xr[i] * factor * w[i];
      } else if (w) {
#pragma omp simd
        for (std::int64_t i = 0; i < width; ++i) orow[i] = xr[i] * factor * w[i];
      } else {
#pragma omp simd
        for (std::int64_t i = 0; i < width; ++i) orow[i] = xr[i] * factor;
      }
    }
  });
}

}  // namespace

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
  const std::int64_t rows = width == 0 ? 0 : input.numel() / width;
  normaliseRows(input.data_ptr<float>(), weight ? scale.data_ptr<float>() : nullptr, nullptr, rows, width, eps,
                out.data_ptr<float>());
  return x.scalar_type() == at::kFloat ? out : out.to(x.scalar_type());
}

at::Tensor addRmsNorm(const at::Tensor& residual, const at::Tensor& x, const at::Tensor& weight, float eps) {
  const std::int64_t width = x.size(-1);
  if (x.scalar_type() != at::kFloat || residual.scalar_type() != at::kFloat || residual.sizes() != x.sizes() ||
      weight.numel() != width) {
    return residual.add(rmsNorm(x, weight, eps));
  }
  const at::Tensor input = x.contiguous();
  const at::Tensor base = residual.contiguous();
  const at::Tensor scale = weight.to(at::kFloat).contiguous();
  at::Tensor out = at::empty(input.sizes(), at::kFloat);
  const std::int64_t rows = width == 0 ? 0 : input.numel() / width;
  normaliseRows(input.data_ptr<float>(), scale.data_ptr<float>(), base.data_ptr<float>(), rows, width, eps,
                out.data_ptr<float>());
  return out;
}

}  // namespace tessary::gemma4
