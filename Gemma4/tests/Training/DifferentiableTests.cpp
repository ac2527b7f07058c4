#include <ATen/ops/equal.h>
#include <ATen/ops/randint.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <functional>

#include "Gemma4/Ops/Norms.h"
#include "Gemma4/Ops/RoPE.h"
#include "Gemma4/Training/Differentiable.h"

namespace tessary::gemma4 {
namespace {

// Central differences of loss(input) = Σ f(input) · weights, summed in
// double so that the kernels' float results lose nothing in the sum.
at::Tensor numericGradient(const std::function<at::Tensor(const at::Tensor&)>& f, const at::Tensor& input,
                           const at::Tensor& weights, double step = 1e-2) {
  at::NoGradGuard noGrad;
  at::Tensor probe = input.detach().clone();
  at::Tensor gradient = at::zeros(input.sizes(), at::kDouble);
  auto flat = probe.view({-1});
  auto out = gradient.view({-1});
  for (std::int64_t i = 0; i < flat.numel(); ++i) {
    const float original = flat[i].item<float>();
    flat[i] = original + static_cast<float>(step);
    const double up = f(probe).to(at::kDouble).mul(weights).sum().item<double>();
    flat[i] = original - static_cast<float>(step);
    const double down = f(probe).to(at::kDouble).mul(weights).sum().item<double>();
    flat[i] = original;
    out[i] = (up - down) / (2 * step);
  }
  return gradient;
}

// The custom backward's gradient for `input` of the same loss.
at::Tensor analyticGradient(const std::function<at::Tensor(const at::Tensor&)>& f, const at::Tensor& input,
                            const at::Tensor& weights) {
  at::Tensor leaf = input.detach().clone().requires_grad_(true);
  f(leaf).to(at::kDouble).mul(weights).sum().backward();
  return leaf.grad().to(at::kDouble);
}

void expectGradientsAgree(const std::function<at::Tensor(const at::Tensor&)>& f, const at::Tensor& input,
                          const at::Tensor& weights) {
  const at::Tensor analytic = analyticGradient(f, input, weights);
  const at::Tensor numeric = numericGradient(f, input, weights);
  const double scale = numeric.abs().max().item<double>() + 1e-3;
  EXPECT_LT(analytic.sub(numeric).abs().max().item<double>() / scale, 2e-3) << analytic << numeric;
}

at::Tensor outputWeights(at::IntArrayRef shape) {
  return at::randn(shape, at::kDouble);
}

TEST(Differentiable, RmsNormGradientsForInputAndWeight) {
  at::manual_seed(3);
  const at::Tensor x = at::randn({2, 3, 8});
  const at::Tensor w = at::randn({8}).add(1.0);
  const at::Tensor r = outputWeights({2, 3, 8});
  expectGradientsAgree([&](const at::Tensor& in) { return differentiableRmsNorm(in, w, 1e-6f); }, x, r);
  expectGradientsAgree([&](const at::Tensor& in) { return differentiableRmsNorm(in, std::nullopt, 1e-6f); }, x, r);
  expectGradientsAgree([&](const at::Tensor& weight) { return differentiableRmsNorm(x, weight, 1e-6f); }, w, r);
}

TEST(Differentiable, RotaryGradientTurnsBackAtEveryOffsetAndLayout) {
  at::manual_seed(4);
  const at::Tensor x = at::randn({1, 2, 3, 8});
  const at::Tensor r = outputWeights({1, 2, 3, 8});
  // Three turning pairs and one still channel pair.
  const std::vector<float> frequencies{1.0f, 0.3f, 0.05f};
  for (bool traditional : {false, true}) {
    for (std::int64_t offset : {0, 7}) {
      expectGradientsAgree(
          [&](const at::Tensor& in) { return differentiableRotary(in, traditional, frequencies, offset, 0.5f); }, x,
          r);
    }
  }
}

TEST(Differentiable, QuantisedMatmulPassesTheInputGradientAndLeavesTheBaseFrozen) {
  at::manual_seed(5);
  const QuantizedTensor w = quantize(at::randn({5, 64}), 4, 32);
  const at::Tensor packedBefore = w.packed.clone();
  const at::Tensor x = at::randn({2, 3, 64});
  expectGradientsAgree([&](const at::Tensor& in) { return differentiableQuantizedMatmul(in, w); }, x,
                       outputWeights({2, 3, 5}));
  EXPECT_FALSE(w.packed.requires_grad());
  EXPECT_FALSE(w.scales.requires_grad());
  EXPECT_TRUE(at::equal(w.packed, packedBefore));
}

TEST(Differentiable, LookupAddsRepeatedRowsAndRefusesOutsideIds) {
  at::manual_seed(6);
  const at::Tensor table = at::randn({6, 4});
  const at::Tensor ids = at::tensor(std::vector<std::int64_t>{1, 4, 1, 0}, at::kLong).reshape({2, 2});
  expectGradientsAgree([&](const at::Tensor& t) { return differentiableLookup(t, ids); }, table,
                       outputWeights({2, 2, 4}));
  EXPECT_ANY_THROW(differentiableLookup(table, at::tensor(std::vector<std::int64_t>{6}, at::kLong)));
  EXPECT_ANY_THROW(differentiableLookup(table, at::tensor(std::vector<std::int64_t>{-1}, at::kLong)));
}

TEST(Differentiable, NoGradModeRunsThePlainKernelsWithTheSameValues) {
  at::manual_seed(7);
  const at::Tensor x = at::randn({2, 4, 64}).requires_grad_(true);
  const at::Tensor w = at::randn({64}).requires_grad_(true);
  const QuantizedTensor q = quantize(at::randn({3, 64}), 4, 32);
  const std::vector<float> frequencies{1.0f, 0.5f};
  const at::Tensor recorded = differentiableRmsNorm(x, w, 1e-6f);
  EXPECT_TRUE(recorded.requires_grad());
  at::NoGradGuard noGrad;
  const at::Tensor norm = differentiableRmsNorm(x, w, 1e-6f);
  const at::Tensor turned = differentiableRotary(x, false, frequencies, 3, 1.0f);
  const at::Tensor product = differentiableQuantizedMatmul(x, q);
  for (const at::Tensor& out : {norm, turned, product}) {
    EXPECT_FALSE(out.requires_grad());
    EXPECT_EQ(out.grad_fn(), nullptr);
  }
  EXPECT_TRUE(at::equal(norm, rmsNorm(x.detach(), w.detach(), 1e-6f)));
  EXPECT_TRUE(at::equal(recorded.detach(), norm));
  EXPECT_TRUE(at::equal(turned, applyRotary(x.detach(), false, frequencies, 3, 1.0f)));
  EXPECT_TRUE(at::equal(product, quantizedMatmul(x.detach(), q)));
}

}  // namespace
}  // namespace tessary::gemma4
