#include "Gemma4/Vision/VisionRoPE.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/cos.h>
#include <ATen/ops/pow.h>
#include <ATen/ops/sin.h>

#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

// Turns x [B, N, heads, width] by `position` [B, N, 1] (float32).
at::Tensor rotate(const at::Tensor& x, const at::Tensor& position, float base) {
  const std::int64_t width = x.size(-1);
  const at::Tensor exponents = at::arange(width / 2, at::kFloat).mul(2.0f / static_cast<float>(width));
  const at::Tensor frequencies = at::pow(base, exponents);  // [width / 2]
  const at::Tensor angle = position.div(frequencies);       // [B, N, width / 2]
  const at::Tensor cos = at::cat({at::cos(angle), at::cos(angle)}, -1).unsqueeze(2).to(x.scalar_type());
  const at::Tensor sin = at::cat({at::sin(angle), at::sin(angle)}, -1).unsqueeze(2).to(x.scalar_type());
  return x * cos + rotateHalf(x) * sin;
}

}  // namespace

at::Tensor rotateHalf(const at::Tensor& x) {
  const std::int64_t half = x.size(-1) / 2;
  return at::cat({x.narrow(-1, half, x.size(-1) - half).neg(), x.narrow(-1, 0, half)}, -1);
}

at::Tensor applyMultidimensionalRoPE(const at::Tensor& x, const at::Tensor& positions, float base) {
  const std::int64_t dims = x.size(-1);
  if (positions.dim() == 2) {
    if (dims % 2 != 0) throw TessaryError::invalidInput("rotary embeddings need an even head size");
    return rotate(x, positions.to(at::kFloat).unsqueeze(-1), base);
  }
  const std::int64_t axes = positions.size(-1);
  const std::int64_t width = axes > 0 ? 2 * (dims / (2 * axes)) : 0;
  if (width == 0 || width * axes != dims) {
    throw TessaryError::invalidInput("a head of " + std::to_string(dims) + " channels does not split into " +
                                     std::to_string(axes) + " even rotary slices");
  }
  std::vector<at::Tensor> slices;
  slices.reserve(static_cast<std::size_t>(axes));
  for (std::int64_t i = 0; i < axes; ++i) {
    const at::Tensor component = positions.narrow(-1, i, 1).to(at::kFloat);
    slices.push_back(rotate(x.narrow(-1, width * i, width), component, base));
  }
  return at::cat(slices, -1);
}

}  // namespace tessary::gemma4
