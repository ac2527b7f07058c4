// Adam and AdamW over named parameters, stepped in place. Neither corrects
// its moments for bias (no division by 1 - beta^t), so early steps move
// less than libtorch's optimisers would.
#pragma once

#include <ATen/core/Tensor.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessary::gemma4 {

struct AdamSettings {
  float learningRate = 1e-5f;
  float beta1 = 0.9f;
  float beta2 = 0.999f;
  float eps = 1e-8f;
  float weightDecay = 0;  // AdamW's decoupled decay; 0 is plain Adam
};

class AdamOptimizer {
 public:
  explicit AdamOptimizer(AdamSettings settings) : settings_(settings) {}
  static AdamOptimizer adam(float learningRate) { return AdamOptimizer({.learningRate = learningRate}); }
  static AdamOptimizer adamW(float learningRate) {
    return AdamOptimizer({.learningRate = learningRate, .weightDecay = 0.01f});
  }

  // For each parameter with gradient g:
  //   m = b1·m + (1-b1)·g;  v = b2·v + (1-b2)·g²
  //   p = p·(1 - lr·decay) - lr·m / (sqrt(v) + eps)
  // A parameter without a gradient counts as having a zero one. The
  // gradients are cleared afterwards.
  void step(const std::vector<std::pair<std::string, at::Tensor>>& parameters);

  const AdamSettings& settings() const { return settings_; }
  std::int64_t stepCount() const { return steps_; }

 private:
  struct Moments {
    at::Tensor m;
    at::Tensor v;
  };
  AdamSettings settings_;
  std::map<std::string, Moments> state_;
  std::int64_t steps_ = 0;
};

}  // namespace tessary::gemma4
