// LoRA and DoRA layers around a plain or quantised linear layer. The base
// sits under "linear" and stays frozen; "lora_a" [in, rank] and "lora_b"
// [rank, out] add scale · (x · A) · B. DoRA also learns "m", one magnitude
// per output row, and rescales each row of the adapted weight to it.
#pragma once

#include <memory>
#include <string>

#include "Gemma4/Training/Layers.h"

namespace tessary::gemma4 {

class LoRALinear final : public LinearModule {
 public:
  // A is drawn uniformly within ±1/sqrt(in) from libtorch's default
  // generator, B starts at zero, so a new adapter changes nothing; DoRA's
  // magnitudes start at the base rows' norms.
  LoRALinear(std::shared_ptr<TrainableLinear> base, std::int64_t rank, float scale, bool dora);

  std::string kind() const override { return dora_ ? "DoRALinear" : "LoRALinear"; }
  at::Tensor forward(const at::Tensor& x) const override;
  std::int64_t inputWidth() const override { return base_->inputWidth(); }
  std::int64_t outputWidth() const override { return base_->outputWidth(); }

  bool isDoRA() const { return dora_; }
  const std::shared_ptr<TrainableLinear>& base() const { return base_; }
  // An ordinary layer with the adapter merged into its weight; a quantised
  // base is quantised again in its own format (bits and group size, or MX
  // mode) unless `requantize` is off, when the merged weight stays float.
  std::shared_ptr<TrainableLinear> fused(bool requantize = true) const;

 private:
  // W + scale · (A · B)ᵀ, float32 [out, in].
  at::Tensor adaptedWeight() const;

  std::shared_ptr<TrainableLinear> base_;
  float scale_;
  bool dora_;
};

}  // namespace tessary::gemma4
