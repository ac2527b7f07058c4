// Reads a module tree's parameters out of a sanitised key -> tensor table:
// each module asks for its own keys below its prefix, and the reader
// remembers which entries were taken so the loader can refuse a checkpoint
// with tensors no module wanted.
#pragma once

#include <ATen/core/Tensor.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Tensors/SafeTensors.h"

namespace tessary::gemma4 {

class WeightReader {
 public:
  // `groupSize` applies to every quantised weight of the table.
  WeightReader(const TensorMap& weights, int groupSize);

  WeightReader child(std::string_view key) const;
  const std::string& prefix() const { return prefix_; }
  int groupSize() const { return state_->groupSize; }

  // A plain parameter "<prefix>.<name>"; throws TessaryError::notFound.
  at::Tensor tensor(std::string_view name) const;
  bool hasTensor(std::string_view name) const;
  // "<prefix>.<name>.weight" (with ".scales"/".biases" when quantised).
  Linear linear(std::string_view name) const;
  std::optional<Linear> optionalLinear(std::string_view name) const;
  Embedding embedding(std::string_view name) const;
  // The learned weight of a norm.
  at::Tensor normWeight(std::string_view name) const;
  // A stacked weight "<prefix>.<name>.weight" [E, out, in], one linear per entry.
  std::vector<Linear> stackedLinears(std::string_view name) const;

  // Keys of the table nobody has read, in key order.
  std::vector<std::string> unusedKeys() const;

 private:
  struct State {
    const TensorMap* weights;
    int groupSize;
    std::set<std::string> used;
  };
  WeightReader(std::shared_ptr<State> state, std::string prefix)
      : state_(std::move(state)), prefix_(std::move(prefix)) {}
  std::string keyOf(std::string_view name) const;
  const at::Tensor* find(const std::string& key) const;

  std::shared_ptr<State> state_;
  std::string prefix_;
};

}  // namespace tessary::gemma4
