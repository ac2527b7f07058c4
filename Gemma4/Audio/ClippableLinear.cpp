#include "Gemma4/Audio/ClippableLinear.h"

#include <ATen/TensorOperators.h>
#include <ATen/ops/clamp.h>

#include <limits>
#include <string>
#include <utility>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

float scalarOr(const WeightReader& weights, std::string_view name, float fallback) {
  if (!weights.hasTensor(name)) return fallback;
  const at::Tensor t = weights.tensor(name);
  if (t.numel() != 1) {
    throw TessaryError::invalidInput("clip bound \"" + weights.prefix() + "." + std::string(name) +
                                     "\" must hold one value");
  }
  return t.to(at::kFloat).item<float>();
}

bool clipsSomething(const ClipBounds& b) {
  return b.min != -std::numeric_limits<float>::infinity() || b.max != std::numeric_limits<float>::infinity();
}

}  // namespace

ClippableLinear::ClippableLinear(Linear linear, std::optional<at::Tensor> bias,
                                 std::optional<ClipBounds> input, std::optional<ClipBounds> output)
    : linear_(std::move(linear)), bias_(std::move(bias)), input_(input), output_(output) {
  if (bias_) *bias_ = bias_->to(at::kFloat).contiguous();
  // Infinite bounds are the untrained default: skip the clamp rather than run it.
  if (input_ && !clipsSomething(*input_)) input_.reset();
  if (output_ && !clipsSomething(*output_)) output_.reset();
}

ClippableLinear ClippableLinear::load(const WeightReader& weights, bool bias, bool useClipping) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  std::optional<at::Tensor> b;
  if (bias) b = weights.child("linear").tensor("bias");
  std::optional<ClipBounds> input;
  std::optional<ClipBounds> output;
  if (useClipping) {
    input = ClipBounds{scalarOr(weights, "input_min", -inf), scalarOr(weights, "input_max", inf)};
    output = ClipBounds{scalarOr(weights, "output_min", -inf), scalarOr(weights, "output_max", inf)};
  }
  return ClippableLinear(weights.linear("linear"), std::move(b), input, output);
}

at::Tensor ClippableLinear::operator()(const at::Tensor& x) const {
  at::Tensor y = linear_(input_ ? at::clamp(x, input_->min, input_->max) : x);
  if (bias_) y = y + *bias_;
  if (output_) y = at::clamp(y, output_->min, output_->max);
  return y;
}

}  // namespace tessary::gemma4
