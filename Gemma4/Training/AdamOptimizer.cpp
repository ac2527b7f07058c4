#include "Gemma4/Training/AdamOptimizer.h"

#include <ATen/ops/zeros_like.h>
#include <torch/csrc/autograd/grad_mode.h>

namespace tessary::gemma4 {

void AdamOptimizer::step(const std::vector<std::pair<std::string, at::Tensor>>& parameters) {
  at::NoGradGuard noGrad;
  const AdamSettings& s = settings_;
  for (const auto& [name, parameter] : parameters) {
    at::Tensor p = parameter;
    const at::Tensor g = p.grad().defined() ? p.grad() : at::zeros_like(p);
    auto [entry, added] = state_.try_emplace(name);
    Moments& moments = entry->second;
    if (added) {
      moments.m = at::zeros_like(p);
      moments.v = at::zeros_like(p);
    }
    moments.m.mul_(s.beta1).add_(g, 1.0f - s.beta1);
    moments.v.mul_(s.beta2).addcmul_(g, g, 1.0f - s.beta2);
    if (s.weightDecay != 0) p.mul_(1.0f - s.learningRate * s.weightDecay);
    p.sub_(moments.m.div(moments.v.sqrt().add(s.eps)).mul(s.learningRate));
    if (p.grad().defined()) p.mutable_grad() = at::Tensor();
  }
  ++steps_;
}

}  // namespace tessary::gemma4
