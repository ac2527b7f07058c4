// Weight-holding layers whose weights are either plain float tensors or
// quantised ones (Quantized.h), chosen by what the checkpoint holds.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Gemma4/Ops/Quantized.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

// y = x · Wᵀ (no bias: the text stack has none), W [out, in].
class Linear {
 public:
  Linear() = default;
  explicit Linear(at::Tensor weight);  // kept as float32
  explicit Linear(QuantizedTensor weight);

  // "<prefix>.weight", with "<prefix>.scales" and "<prefix>.biases" when the
  // layer is quantised (then `groupSize` applies). Throws
  // TessaryError::notFound naming the missing key.
  static Linear load(const TensorMap& weights, const std::string& prefix, int groupSize);

  bool isQuantized() const { return std::holds_alternative<QuantizedTensor>(weight_); }
  std::int64_t inputWidth() const;
  std::int64_t outputWidth() const;
  // float32 result.
  at::Tensor operator()(const at::Tensor& x) const;
  // The weight as float32 [out, in] (dequantised when needed).
  at::Tensor denseWeight() const;
  // The packed weight, or none for a plain one.
  const QuantizedTensor* quantized() const { return std::get_if<QuantizedTensor>(&weight_); }

 private:
  std::variant<at::Tensor, QuantizedTensor> weight_;
};

// The same x through several layers: their results in order. Quantised
// layers share one pass (quantizedMatmuls); a decode step feeds the query,
// key and value projections, and the gate and up projections, this way.
std::vector<at::Tensor> applyEach(const at::Tensor& x, const std::vector<const Linear*>& layers);

// A lookup table [rows, width] that also serves as the tied output head.
class Embedding {
 public:
  Embedding() = default;
  explicit Embedding(at::Tensor table);
  explicit Embedding(QuantizedTensor table);
  static Embedding load(const TensorMap& weights, const std::string& prefix, int groupSize);

  std::int64_t rows() const;
  std::int64_t width() const;
  // ids [...] -> [..., width] float32; an id outside the table is refused.
  at::Tensor operator()(const at::Tensor& ids) const;
  // x [..., width] -> [..., rows]: the table used as a linear layer.
  at::Tensor asLinear(const at::Tensor& x) const;

 private:
  Linear table_;
};

}  // namespace tessary::gemma4
