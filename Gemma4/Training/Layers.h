// Weight-holding leaves of the trainable tree. A plain layer's float weight
// is a trainable parameter; a quantised layer keeps its packed words,
// scales and biases as frozen parameters under the checkpoint's own names
// ("weight", "scales", "biases") and passes only the input gradient.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Gemma4/Ops/Quantized.h"
#include "Gemma4/Tensors/SafeTensors.h"
#include "Gemma4/Training/MXQuantization.h"
#include "Gemma4/Training/Module.h"

namespace tessary::gemma4 {

// weights[key]; throws TessaryError::notFound naming the key.
const at::Tensor& requiredWeight(const TensorMap& weights, const std::string& key);

// What an owner calls: a plain, quantised or adapted linear map.
class LinearModule : public TrainableModule {
 public:
  virtual at::Tensor forward(const at::Tensor& x) const = 0;
  virtual std::int64_t inputWidth() const = 0;
  virtual std::int64_t outputWidth() const = 0;
};

// y = x · Wᵀ, no bias.
class TrainableLinear : public LinearModule {
 public:
  explicit TrainableLinear(const at::Tensor& weight);
  explicit TrainableLinear(const QuantizedTensor& weight);
  // "weight" (packed codes) and "scales" (block exponents), frozen.
  explicit TrainableLinear(const MXQuantizedTensor& weight);
  // "<prefix>.weight", with "<prefix>.scales" and "<prefix>.biases" when
  // quantised. Throws TessaryError::notFound naming a missing key.
  static std::shared_ptr<TrainableLinear> load(const TensorMap& weights, const std::string& prefix, int groupSize);

  std::string kind() const override { return isQuantized() ? "QuantizedLinear" : "Linear"; }
  at::Tensor forward(const at::Tensor& x) const override;
  std::int64_t inputWidth() const override;
  std::int64_t outputWidth() const override;

  bool isQuantized() const { return format_.has_value() || mxMode_.has_value(); }
  // The affine packed weight over the current parameters; none otherwise.
  std::optional<QuantizedTensor> quantized() const;
  // The MX packed weight; none otherwise.
  std::optional<MXQuantizedTensor> mxQuantized() const;
  // float32 [out, in]: the parameter itself for a plain layer, the decoded
  // (gradient-free) weight for a quantised one.
  at::Tensor denseWeight() const;

 private:
  struct Format {
    int bits;
    int groupSize;
  };
  std::optional<Format> format_;
  std::optional<MXMode> mxMode_;
};

// A lookup table [rows, width] that also serves as the tied output head.
class TrainableEmbedding final : public TrainableLinear {
 public:
  using TrainableLinear::TrainableLinear;
  static std::shared_ptr<TrainableEmbedding> load(const TensorMap& weights, const std::string& prefix, int groupSize);

  std::string kind() const override { return isQuantized() ? "QuantizedEmbedding" : "Embedding"; }
  // ids [...] -> [..., width] float32; ids outside the table are refused.
  at::Tensor lookup(const at::Tensor& ids) const;
  // x [..., width] -> [..., rows].
  at::Tensor asLinear(const at::Tensor& x) const { return forward(x); }
  std::int64_t rows() const { return outputWidth(); }
  std::int64_t width() const { return inputWidth(); }
};

// RMS norm whose "weight" is used as stored.
class TrainableRMSNorm final : public TrainableModule {
 public:
  TrainableRMSNorm(const at::Tensor& weight, float eps);
  std::string kind() const override { return "RMSNorm"; }
  at::Tensor forward(const at::Tensor& x) const;

 private:
  float eps_;
};

}  // namespace tessary::gemma4
