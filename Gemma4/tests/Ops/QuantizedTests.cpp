#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/full.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <gtest/gtest.h>

#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Ops/Quantized.h"

namespace tessary::gemma4 {
namespace {

struct Layout {
  int bits;
  int groupSize;
};

class QuantizedLayouts : public testing::TestWithParam<Layout> {};

TEST_P(QuantizedLayouts, DequantisedWeightsStayWithinHalfAStepOfTheOriginal) {
  const auto [bits, groupSize] = GetParam();
  at::manual_seed(bits * 100 + groupSize);
  const at::Tensor w = at::randn({24, 4 * groupSize});
  const QuantizedTensor q = quantize(w, bits, groupSize);
  EXPECT_EQ(q.bits, bits);
  EXPECT_EQ(q.packed.size(-1), 4 * groupSize * bits / 32);
  const at::Tensor restored = dequantize(q);
  ASSERT_EQ(restored.sizes(), w.sizes());
  // Each value is at most half a step (scale / 2) from its level.
  const at::Tensor stepOfEach = q.scales.repeat_interleave(groupSize, 1);
  EXPECT_TRUE(restored.sub(w).abs().le(stepOfEach.mul(0.5f).add(1e-5f)).all().item<bool>());
}

TEST_P(QuantizedLayouts, MatmulAndLookupMatchTheirDequantisedTwin) {
  const auto [bits, groupSize] = GetParam();
  at::manual_seed(bits + groupSize);
  const std::int64_t in = 2 * groupSize, out = 19;  // odd row count leaves a partial tile
  const QuantizedTensor q = quantize(at::randn({out, in}), bits, groupSize);
  const at::Tensor twin = dequantize(q);
  for (std::vector<std::int64_t> xShape : {std::vector<std::int64_t>{in}, {1, 1, in}, {2, 13, in}}) {
    const at::Tensor x = at::randn(xShape);
    const at::Tensor expected = at::matmul(x, twin.t());
    const at::Tensor got = quantizedMatmul(x, q);
    ASSERT_EQ(got.sizes(), expected.sizes());
    EXPECT_TRUE(at::allclose(got, expected, 1e-4, 1e-4)) << "bits " << bits << " group " << groupSize;
  }
  const at::Tensor ids = at::tensor(std::vector<std::int64_t>{18, 0, 7, 7}).reshape({2, 2});
  const at::Tensor rows = dequantizeRows(q, ids);
  ASSERT_EQ(rows.sizes(), (std::vector<std::int64_t>{2, 2, in}));
  EXPECT_TRUE(at::equal(rows[0][0], twin[18]));
  EXPECT_TRUE(at::equal(rows[1][1], twin[7]));
}

INSTANTIATE_TEST_SUITE_P(BitsAndGroups, QuantizedLayouts,
                         testing::Values(Layout{4, 32}, Layout{4, 64}, Layout{6, 32}, Layout{6, 64},
                                         Layout{8, 32}, Layout{8, 64}, Layout{3, 128}));

TEST(Quantized, KnownLayoutDecodesExactly) {
  // One row of 32 four-bit codes 0..15, 0..15; scale 0.5, bias -1.
  std::vector<std::int32_t> words(4);
  for (int i = 0; i < 32; ++i) words[i / 8] |= (i % 16) << (4 * (i % 8));
  const QuantizedTensor q = QuantizedTensor::fromParts(at::tensor(words).reshape({1, 4}),
                                                       at::full({1, 1}, 0.5f), at::full({1, 1}, -1.0f), 32);
  EXPECT_EQ(q.bits, 4);
  const at::Tensor values = dequantize(q);
  EXPECT_FLOAT_EQ(values[0][0].item<float>(), -1.0f);
  EXPECT_FLOAT_EQ(values[0][15].item<float>(), 6.5f);
  EXPECT_FLOAT_EQ(values[0][17].item<float>(), -0.5f);
}

TEST(Quantized, ConstantGroupsAreExactAndStackedWeightsSelect) {
  const at::Tensor w = at::full({3, 2, 64}, 0.25f);
  const QuantizedTensor q = quantize(w, 4, 64);
  EXPECT_TRUE(at::equal(dequantize(q), w));
  EXPECT_EQ(q.select(1).shape(), (std::vector<std::int64_t>{2, 64}));
  EXPECT_TRUE(at::equal(dequantize(q.select(2)), w[2]));
}

TEST(Quantized, MalformedPartsAndInputsAreRefused) {
  const QuantizedTensor q = quantize(at::randn({4, 64}), 4, 64);
  EXPECT_THROW(QuantizedTensor::fromParts(q.packed, q.scales, q.biases, 48), TessaryError);  // group size
  EXPECT_THROW(QuantizedTensor::fromParts(q.packed, q.scales, q.biases, 64, 8),
               TessaryError);  // stated bits disagree
  EXPECT_THROW(QuantizedTensor::fromParts(q.packed, q.scales.slice(0, 0, 2), q.biases, 64), TessaryError);
  EXPECT_THROW(quantize(at::randn({4, 60}), 4, 32), TessaryError);
  EXPECT_THROW(quantize(at::randn({4, 64}), 7, 32), TessaryError);
  EXPECT_THROW(quantizedMatmul(at::randn({2, 32}), q), TessaryError);
  EXPECT_THROW(dequantizeRows(q, at::tensor(std::vector<std::int64_t>{4})), TessaryError);
  EXPECT_THROW(dequantizeRows(q, at::tensor(std::vector<std::int64_t>{-1})), TessaryError);
}

TEST(LinearAndEmbedding, LoadPicksQuantisedOrPlainWeightsAndAgree) {
  at::manual_seed(5);
  const at::Tensor dense = at::randn({10, 64});
  const QuantizedTensor q = quantize(dense, 8, 32);
  const TensorMap weights = {{"plain.weight", dequantize(q)},
                             {"packed.weight", q.packed},
                             {"packed.scales", q.scales},
                             {"packed.biases", q.biases}};
  const Linear plain = Linear::load(weights, "plain", 64);
  const Linear packed = Linear::load(weights, "packed", 32);
  EXPECT_FALSE(plain.isQuantized());
  EXPECT_TRUE(packed.isQuantized());
  EXPECT_EQ(packed.inputWidth(), 64);
  EXPECT_EQ(packed.outputWidth(), 10);
  const at::Tensor x = at::randn({3, 64});
  EXPECT_TRUE(at::allclose(plain(x), packed(x), 1e-4, 1e-4));
  EXPECT_THROW(Linear::load(weights, "absent", 64), TessaryError);

  const Embedding table = Embedding::load(weights, "packed", 32);
  const Embedding plainTable = Embedding::load(weights, "plain", 32);
  const at::Tensor ids = at::tensor(std::vector<std::int64_t>{3, 9});
  EXPECT_TRUE(at::allclose(table(ids), plainTable(ids)));
  EXPECT_TRUE(at::allclose(table.asLinear(x), plainTable.asLinear(x), 1e-4, 1e-4));
  EXPECT_THROW(plainTable(at::tensor(std::vector<std::int64_t>{10})), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
