#include "Gemma4/Ops/Linear.h"

#include <ATen/ops/embedding.h>
#include <ATen/ops/matmul.h>

#include <string>
#include <utility>
#include <vector>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

const at::Tensor& required(const TensorMap& weights, const std::string& key) {
  const auto found = weights.find(key);
  if (found == weights.end()) throw TessaryError::notFound("weight \"" + key + "\"");
  return found->second;
}

}  // namespace

Linear::Linear(at::Tensor weight) : weight_(weight.to(at::kFloat).contiguous()) {
  if (std::get<at::Tensor>(weight_).dim() != 2)
    throw TessaryError::invalidInput("a linear weight must be 2-D");
}

Linear::Linear(QuantizedTensor weight) : weight_(std::move(weight)) {
  if (std::get<QuantizedTensor>(weight_).packed.dim() != 2) {
    throw TessaryError::invalidInput("a linear weight must be 2-D");
  }
}

Linear Linear::load(const TensorMap& weights, const std::string& prefix, int groupSize) {
  const at::Tensor& weight = required(weights, prefix + ".weight");
  if (weights.count(prefix + ".scales")) {
    return Linear(QuantizedTensor::fromParts(weight, required(weights, prefix + ".scales"),
                                             required(weights, prefix + ".biases"), groupSize));
  }
  return Linear(weight);
}

std::int64_t Linear::inputWidth() const {
  if (const auto* q = std::get_if<QuantizedTensor>(&weight_)) return q->cols();
  return std::get<at::Tensor>(weight_).size(1);
}

std::int64_t Linear::outputWidth() const {
  if (const auto* q = std::get_if<QuantizedTensor>(&weight_)) return q->rows();
  return std::get<at::Tensor>(weight_).size(0);
}

at::Tensor Linear::operator()(const at::Tensor& x) const {
  if (const auto* q = std::get_if<QuantizedTensor>(&weight_)) return quantizedMatmul(x, *q);
  return at::matmul(x.to(at::kFloat), std::get<at::Tensor>(weight_).t());
}

at::Tensor Linear::denseWeight() const {
  if (const auto* q = std::get_if<QuantizedTensor>(&weight_)) return dequantize(*q);
  return std::get<at::Tensor>(weight_);
}

std::vector<at::Tensor> applyEach(const at::Tensor& x, const std::vector<const Linear*>& layers) {
  std::vector<const QuantizedTensor*> packed;
  for (const Linear* layer : layers) {
    if (const QuantizedTensor* q = layer->quantized()) packed.push_back(q);
  }
  if (packed.size() == layers.size()) return quantizedMatmuls(x, packed);
  std::vector<at::Tensor> results;
  for (const Linear* layer : layers) results.push_back((*layer)(x));
  return results;
}

Embedding::Embedding(at::Tensor table) : table_(std::move(table)) {}
Embedding::Embedding(QuantizedTensor table) : table_(std::move(table)) {}

Embedding Embedding::load(const TensorMap& weights, const std::string& prefix, int groupSize) {
  Embedding e;
  e.table_ = Linear::load(weights, prefix, groupSize);
  return e;
}

std::int64_t Embedding::rows() const {
  return table_.outputWidth();
}
std::int64_t Embedding::width() const {
  return table_.inputWidth();
}

at::Tensor Embedding::operator()(const at::Tensor& ids) const {
  // Only the looked-up rows are decoded.
  if (const QuantizedTensor* q = table_.quantized()) return dequantizeRows(*q, ids);
  const at::Tensor indices = ids.to(at::kLong);
  if (indices.numel() > 0) {
    const auto low = indices.min().item<std::int64_t>();
    const auto high = indices.max().item<std::int64_t>();
    if (low < 0 || high >= rows()) {
      throw TessaryError::invalidInput("token id " + std::to_string(low < 0 ? low : high) +
                                       " is outside the vocabulary of " + std::to_string(rows()));
    }
  }
  return at::embedding(table_.denseWeight(), indices);
}

at::Tensor Embedding::asLinear(const at::Tensor& x) const {
  return table_(x);
}

}  // namespace tessary::gemma4
