#include "Gemma4/Training/AdapterLayers.h"

#include <ATen/ops/matmul.h>
#include <ATen/ops/rand.h>
#include <ATen/ops/zeros.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <cmath>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

LoRALinear::LoRALinear(std::shared_ptr<TrainableLinear> base, std::int64_t rank, float scale, bool dora)
    : base_(std::move(base)), scale_(scale), dora_(dora) {
  if (rank < 1) throw TessaryError::invalidInput("an adapter's rank must be at least 1");
  registerChild("linear", base_);
  base_->freeze();
  at::NoGradGuard noGrad;
  const std::int64_t in = base_->inputWidth();
  const double bound = 1.0 / std::sqrt(static_cast<double>(in));
  registerParameter("lora_a", at::rand({in, rank}, at::kFloat).mul_(2 * bound).sub_(bound), true);
  registerParameter("lora_b", at::zeros({rank, base_->outputWidth()}, at::kFloat), true);
  if (dora_) registerParameter("m", base_->denseWeight().norm(2, {1}), true);
}

at::Tensor LoRALinear::adaptedWeight() const {
  return base_->denseWeight().add(at::matmul(parameter("lora_a"), parameter("lora_b")).t().mul(scale_));
}

at::Tensor LoRALinear::forward(const at::Tensor& x) const {
  const at::Tensor input = x.to(at::kFloat);
  at::Tensor y = base_->forward(input).add(
      at::matmul(at::matmul(input, parameter("lora_a")), parameter("lora_b")).mul(scale_));
  if (!dora_) return y;
  // The norm is held constant in the gradient, as DoRA's authors advise.
  const at::Tensor norms = adaptedWeight().norm(2, {1}).detach();
  return y.mul(parameter("m").div(norms));
}

std::shared_ptr<TrainableLinear> LoRALinear::fused(bool requantize) const {
  at::NoGradGuard noGrad;
  at::Tensor weight = adaptedWeight();
  if (dora_) weight = weight.mul(parameter("m").div(weight.norm(2, {1})).unsqueeze(1));
  if (!requantize) return std::make_shared<TrainableLinear>(weight);
  if (auto q = base_->quantized()) return std::make_shared<TrainableLinear>(quantize(weight, q->bits, q->groupSize));
  if (auto mx = base_->mxQuantized()) return std::make_shared<TrainableLinear>(mxQuantize(weight, mx->mode));
  return std::make_shared<TrainableLinear>(weight);
}

}  // namespace tessary::gemma4
