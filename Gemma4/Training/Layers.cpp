#include "Gemma4/Training/Layers.h"

#include <ATen/ops/matmul.h>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Training/Differentiable.h"

namespace tessary::gemma4 {
namespace {

// Float weights get their own float32 storage: training updates them in
// place, and a checkpoint's tensors may be read-only file mappings.
at::Tensor ownedFloat(const at::Tensor& t) {
  return t.to(at::kFloat).clone().contiguous();
}

}  // namespace

const at::Tensor& requiredWeight(const TensorMap& weights, const std::string& key) {
  const auto found = weights.find(key);
  if (found == weights.end()) throw TessaryError::notFound("weight \"" + key + "\"");
  return found->second;
}

TrainableLinear::TrainableLinear(const at::Tensor& weight) {
  if (weight.dim() != 2) throw TessaryError::invalidInput("a linear weight must be 2-D");
  registerParameter("weight", ownedFloat(weight), true);
}

TrainableLinear::TrainableLinear(const QuantizedTensor& weight) : format_(Format{weight.bits, weight.groupSize}) {
  if (weight.packed.dim() != 2) throw TessaryError::invalidInput("a linear weight must be 2-D");
  registerParameter("weight", weight.packed, false, true);
  registerParameter("scales", ownedFloat(weight.scales), false, true);
  registerParameter("biases", ownedFloat(weight.biases), false, true);
}

TrainableLinear::TrainableLinear(const MXQuantizedTensor& weight) : mxMode_(weight.mode) {
  registerParameter("weight", weight.packed, false, true);
  registerParameter("scales", weight.scales, false, true);
}

std::optional<MXQuantizedTensor> TrainableLinear::mxQuantized() const {
  if (!mxMode_) return std::nullopt;
  return MXQuantizedTensor{parameter("weight"), parameter("scales"), *mxMode_};
}

std::shared_ptr<TrainableLinear> TrainableLinear::load(const TensorMap& weights, const std::string& prefix,
                                                       int groupSize) {
  const at::Tensor& weight = requiredWeight(weights, prefix + ".weight");
  if (weights.count(prefix + ".scales")) {
    return std::make_shared<TrainableLinear>(QuantizedTensor::fromParts(
        weight, requiredWeight(weights, prefix + ".scales"), requiredWeight(weights, prefix + ".biases"), groupSize));
  }
  return std::make_shared<TrainableLinear>(weight);
}

std::optional<QuantizedTensor> TrainableLinear::quantized() const {
  if (!format_) return std::nullopt;
  QuantizedTensor q;
  q.packed = parameter("weight");
  q.scales = parameter("scales");
  q.biases = parameter("biases");
  q.bits = format_->bits;
  q.groupSize = format_->groupSize;
  return q;
}

at::Tensor TrainableLinear::denseWeight() const {
  if (auto q = quantized()) return dequantize(*q);
  if (auto mx = mxQuantized()) return mxDequantize(*mx);
  return parameter("weight");
}

std::int64_t TrainableLinear::inputWidth() const {
  if (auto q = quantized()) return q->cols();
  if (auto mx = mxQuantized()) return mx->cols();
  return parameter("weight").size(1);
}

std::int64_t TrainableLinear::outputWidth() const {
  return parameter("weight").size(0);
}

at::Tensor TrainableLinear::forward(const at::Tensor& x) const {
  if (auto q = quantized()) return differentiableQuantizedMatmul(x, *q);
  // The decoded weight is a constant: only the input gradient flows.
  if (auto mx = mxQuantized()) return at::matmul(x.to(at::kFloat), mxDequantize(*mx).t());
  return at::matmul(x.to(at::kFloat), parameter("weight").t());
}

std::shared_ptr<TrainableEmbedding> TrainableEmbedding::load(const TensorMap& weights, const std::string& prefix,
                                                             int groupSize) {
  const at::Tensor& weight = requiredWeight(weights, prefix + ".weight");
  if (weights.count(prefix + ".scales")) {
    return std::make_shared<TrainableEmbedding>(QuantizedTensor::fromParts(
        weight, requiredWeight(weights, prefix + ".scales"), requiredWeight(weights, prefix + ".biases"), groupSize));
  }
  return std::make_shared<TrainableEmbedding>(weight);
}

at::Tensor TrainableEmbedding::lookup(const at::Tensor& ids) const {
  // A packed table is frozen: only the looked-up rows are decoded.
  if (auto q = quantized()) return dequantizeRows(*q, ids);
  if (auto mx = mxQuantized()) return mxDequantizeRows(*mx, ids);
  return differentiableLookup(parameter("weight"), ids);
}

TrainableRMSNorm::TrainableRMSNorm(const at::Tensor& weight, float eps) : eps_(eps) {
  registerParameter("weight", ownedFloat(weight), true);
}

at::Tensor TrainableRMSNorm::forward(const at::Tensor& x) const {
  return differentiableRmsNorm(x, parameter("weight"), eps_);
}

}  // namespace tessary::gemma4
