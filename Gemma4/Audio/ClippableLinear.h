// A linear layer whose input and output may be clamped to learned bounds.
// The audio tower's projections all clip; bounds a checkpoint does not
// supply stay infinite, so they clip nothing.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>
#include <string_view>

#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

struct ClipBounds {
  float min;
  float max;
};

class ClippableLinear {
 public:
  ClippableLinear(Linear linear, std::optional<at::Tensor> bias, std::optional<ClipBounds> input,
                  std::optional<ClipBounds> output);

  // `weights` points at the layer: "linear.weight" (and "linear.bias" when
  // `bias`), and with `useClipping` the scalars "input_min", "input_max",
  // "output_min", "output_max" where present.
  static ClippableLinear load(const WeightReader& weights, bool bias, bool useClipping);

  std::int64_t inputWidth() const { return linear_.inputWidth(); }
  std::int64_t outputWidth() const { return linear_.outputWidth(); }
  // float32 result.
  at::Tensor operator()(const at::Tensor& x) const;

 private:
  Linear linear_;
  std::optional<at::Tensor> bias_;
  std::optional<ClipBounds> input_;
  std::optional<ClipBounds> output_;
};

}  // namespace tessary::gemma4
