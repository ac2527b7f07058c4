#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/ones.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/stack.h>
#include <ATen/ops/tensor.h>
#include <gtest/gtest.h>

#include <vector>

#include "Gemma4/Ops/Attention.h"
#include "Gemma4/Ops/Norms.h"

namespace tessary::gemma4 {
namespace {

// Plain attention with the key-value heads repeated, as the reference.
at::Tensor reference(const at::Tensor& q, const at::Tensor& k, const at::Tensor& v, float scale,
                     const at::Tensor& allowed) {
  const std::int64_t repeat = q.size(1) / k.size(1);
  const at::Tensor kr = k.repeat_interleave(repeat, 1);
  const at::Tensor vr = v.repeat_interleave(repeat, 1);
  at::Tensor scores = q.matmul(kr.transpose(-1, -2)).mul(scale);
  scores = scores.masked_fill(allowed.logical_not(), -1e30);
  return at::softmax(scores, -1).matmul(vr);
}

TEST(Attention, CausalMaskShapesAndWindows) {
  const at::Tensor plain = causalMask(3, 2, std::nullopt);
  ASSERT_EQ(plain.sizes(), (std::vector<std::int64_t>{3, 5}));
  EXPECT_TRUE(at::equal(plain[0].to(at::kInt), at::tensor(std::vector<int>{1, 1, 1, 0, 0})));
  const at::Tensor windowed = causalMask(3, 2, 2);
  EXPECT_TRUE(at::equal(windowed[2].to(at::kInt), at::tensor(std::vector<int>{0, 0, 0, 1, 1})));

  EXPECT_EQ(attentionMaskFor(1, 10, 4, true).kind, AttentionMask::Kind::none);
  EXPECT_EQ(attentionMaskFor(8, 0, std::nullopt, false).kind, AttentionMask::Kind::causal);
  EXPECT_EQ(attentionMaskFor(8, 0, 4, false).kind, AttentionMask::Kind::array);
  EXPECT_EQ(attentionMaskFor(8, 0, 16, false).kind, AttentionMask::Kind::causal);
  EXPECT_EQ(attentionMaskFor(2, 0, std::nullopt, true).kind, AttentionMask::Kind::array);
}

TEST(Attention, GroupedHeadsMatchRepeatedHeadsUnderEveryMaskForm) {
  at::manual_seed(9);
  const at::Tensor q = at::randn({2, 6, 4, 8});
  const at::Tensor k = at::randn({2, 2, 7, 8});
  const at::Tensor v = at::randn({2, 2, 7, 5});
  const at::Tensor causal = causalMask(4, 3, std::nullopt);
  const at::Tensor everything = at::ones({4, 7}, at::kBool);

  EXPECT_TRUE(at::allclose(scaledDotProductAttention(q, k, v, 0.5f, AttentionMask::none()),
                           reference(q, k, v, 0.5f, everything), 1e-5, 1e-5));
  const at::Tensor expectedCausal = reference(q, k, v, 1.0f, causal);
  EXPECT_TRUE(at::allclose(scaledDotProductAttention(q, k, v, 1.0f, AttentionMask::causal()), expectedCausal,
                           1e-5, 1e-5));
  EXPECT_TRUE(at::allclose(scaledDotProductAttention(q, k, v, 1.0f, AttentionMask::fromArray(causal)),
                           expectedCausal, 1e-5, 1e-5));
  const at::Tensor additive = causal.logical_not().to(at::kFloat).mul(-1e9f);
  EXPECT_TRUE(at::allclose(scaledDotProductAttention(q, k, v, 1.0f, AttentionMask::fromArray(additive)),
                           expectedCausal, 1e-5, 1e-5));
  // A per-batch mask [B, 1, L, N].
  const at::Tensor perBatch = at::stack({causal, everything}).unsqueeze(1);
  const at::Tensor got = scaledDotProductAttention(q, k, v, 1.0f, AttentionMask::fromArray(perBatch));
  EXPECT_TRUE(at::allclose(got[0], expectedCausal[0], 1e-5, 1e-5));
  EXPECT_TRUE(at::allclose(got[1], reference(q, k, v, 1.0f, everything)[1], 1e-5, 1e-5));
}

TEST(Attention, LongPromptsAreBlockedAndBlindRowsGiveZeros) {
  at::manual_seed(10);
  const at::Tensor q = at::randn({1, 2, 300, 4});
  const at::Tensor k = at::randn({1, 1, 300, 4});
  const at::Tensor v = at::randn({1, 1, 300, 4});
  EXPECT_TRUE(at::allclose(scaledDotProductAttention(q, k, v, 1.0f, AttentionMask::causal()),
                           reference(q, k, v, 1.0f, causalMask(300, 0, std::nullopt)), 1e-4, 1e-4));

  at::Tensor blind = at::ones({1, 3}, at::kBool);
  blind[0][1] = false;
  blind = at::stack({blind[0], blind[0].logical_not().logical_and(blind[0])});  // second row sees nothing
  const at::Tensor out = scaledDotProductAttention(q.slice(2, 0, 2), k.slice(2, 0, 3), v.slice(2, 0, 3), 1.0f,
                                                   AttentionMask::fromArray(blind));
  EXPECT_FALSE(out.isnan().any().item<bool>());
  EXPECT_TRUE(out.select(2, 1).eq(0).all().item<bool>());
}

TEST(Norms, RmsNormWithAndWithoutWeight) {
  const at::Tensor x = at::tensor(std::vector<float>{3, 4}).reshape({1, 2});
  const float rms = std::sqrt(12.5f + 1e-6f);
  EXPECT_NEAR(rmsNorm(x, std::nullopt, 1e-6f)[0][1].item<float>(), 4 / rms, 1e-6);
  const at::Tensor w = at::tensor(std::vector<float>{2, 0.5f});
  EXPECT_NEAR(rmsNorm(x, w, 1e-6f)[0][0].item<float>(), 6 / rms, 1e-6);
}

TEST(Norms, AddedNormIsTheTwoStepsInOnePass) {
  at::manual_seed(5);
  const at::Tensor residual = at::randn({3, 5, 96});
  const at::Tensor x = at::randn({3, 5, 96}).mul(7);
  const at::Tensor w = at::randn({96});
  EXPECT_TRUE(at::equal(addRmsNorm(residual, x, w, 1e-6f), residual.add(rmsNorm(x, w, 1e-6f))));
  // A residual of another shape takes the broadcasting two steps.
  const at::Tensor row = at::randn({96});
  EXPECT_TRUE(at::equal(addRmsNorm(row, x, w, 1e-6f), row.add(rmsNorm(x, w, 1e-6f))));
}

}  // namespace
}  // namespace tessary::gemma4
