#include "Gemma4/Text/WeightReader.h"

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

WeightReader::WeightReader(const TensorMap& weights, int groupSize)
    : state_(std::make_shared<State>(State{&weights, groupSize, {}})) {}

WeightReader WeightReader::child(std::string_view key) const {
  return WeightReader(state_, keyOf(key));
}

std::string WeightReader::keyOf(std::string_view name) const {
  return prefix_.empty() ? std::string(name) : prefix_ + "." + std::string(name);
}

const at::Tensor* WeightReader::find(const std::string& key) const {
  const auto found = state_->weights->find(key);
  if (found == state_->weights->end()) return nullptr;
  state_->used.insert(key);
  return &found->second;
}

at::Tensor WeightReader::tensor(std::string_view name) const {
  const std::string key = keyOf(name);
  const at::Tensor* t = find(key);
  if (!t) throw TessaryError::notFound("weight \"" + key + "\"");
  return *t;
}

bool WeightReader::hasTensor(std::string_view name) const {
  return state_->weights->count(keyOf(name)) != 0;
}

Linear WeightReader::linear(std::string_view name) const {
  const std::string key = keyOf(name);
  Linear result = Linear::load(*state_->weights, key, state_->groupSize);
  for (const char* part : {".weight", ".scales", ".biases"}) find(key + part);
  return result;
}

std::optional<Linear> WeightReader::optionalLinear(std::string_view name) const {
  if (!hasTensor(std::string(name) + ".weight")) return std::nullopt;
  return linear(name);
}

Embedding WeightReader::embedding(std::string_view name) const {
  const std::string key = keyOf(name);
  Embedding result = Embedding::load(*state_->weights, key, state_->groupSize);
  for (const char* part : {".weight", ".scales", ".biases"}) find(key + part);
  return result;
}

at::Tensor WeightReader::normWeight(std::string_view name) const {
  return tensor(std::string(name) + ".weight").to(at::kFloat).contiguous();
}

std::vector<Linear> WeightReader::stackedLinears(std::string_view name) const {
  const std::string key = keyOf(name);
  const at::Tensor weight = tensor(std::string(name) + ".weight");
  std::vector<Linear> result;
  if (const at::Tensor* scales = find(key + ".scales")) {
    const at::Tensor* biases = find(key + ".biases");
    if (!biases) throw TessaryError::notFound("weight \"" + key + ".biases\"");
    const QuantizedTensor stacked = QuantizedTensor::fromParts(weight, *scales, *biases, state_->groupSize);
    if (weight.dim() != 3) throw TessaryError::invalidInput("\"" + key + "\" must be [experts, out, in]");
    for (std::int64_t e = 0; e < weight.size(0); ++e) result.emplace_back(stacked.select(e));
    return result;
  }
  if (weight.dim() != 3) throw TessaryError::invalidInput("\"" + key + "\" must be [experts, out, in]");
  const at::Tensor dense = weight.to(at::kFloat);
  for (std::int64_t e = 0; e < weight.size(0); ++e) result.emplace_back(dense.select(0, e));
  return result;
}

std::vector<std::string> WeightReader::unusedKeys() const {
  std::vector<std::string> unused;
  for (const auto& [key, value] : *state_->weights) {
    if (!state_->used.count(key)) unused.push_back(key);
  }
  return unused;
}

}  // namespace tessary::gemma4
