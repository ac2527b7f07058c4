#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/eye.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Gemma4/Cache/TurboQuantCodec.h"

namespace tessary::gemma4 {
namespace {

TEST(TurboQuantTables, RotationsAreOrthogonalSharedPerSeedAndSmallDimsAreFixed) {
  const at::Tensor r = makeRotation(16, 0);
  EXPECT_TRUE(at::allclose(at::matmul(r, r.t()), at::eye(16), 1e-5, 1e-5));
  EXPECT_TRUE(at::equal(makeRotation(16, 0), r));
  EXPECT_FALSE(at::allclose(makeRotation(16, 1), r));
  EXPECT_EQ(makeRotation(0, 3).sizes(), (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(makeRotation(1, 3).item<float>(), 1.0f);
  EXPECT_EQ(makeProjection(1, 3).sizes(), (std::vector<std::int64_t>{1, 1}));
  EXPECT_FALSE(at::allclose(makeProjection(16, 0), makeProjection(16, 1)));
}

TEST(TurboQuantTables, CodebooksAreSortedSymmetricAndEvenForOneDimension) {
  for (int bits : {1, 2, 3, 4}) {
    const at::Tensor book = makeCodebook(64, bits);
    ASSERT_EQ(book.numel(), 1 << bits);
    const std::vector<float> levels(book.data_ptr<float>(), book.data_ptr<float>() + book.numel());
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
    for (std::size_t i = 0; i < levels.size(); ++i)
      EXPECT_NEAR(levels[i], -levels[levels.size() - 1 - i], 2e-3);
    // One coordinate of a 64-dimensional unit vector rarely exceeds 0.5.
    EXPECT_LT(levels.back(), 0.5f);
  }
  const at::Tensor even = makeCodebook(1, 2);
  EXPECT_TRUE(at::allclose(even, at::tensor(std::vector<float>{-1, -1.0f / 3, 1.0f / 3, 1})));
  EXPECT_EQ(makeCodebook(64, 0).numel(), 0);

  const std::vector<float> grid = {-0.5f, 0.0f, 0.5f};
  const auto weights = coordinateDensity(grid, 8);
  EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0f), 1.0f, 1e-6);
  EXPECT_GT(weights[1], weights[0]);
  EXPECT_FLOAT_EQ(coordinateDensity(grid, 1)[0], 1.0f / 3);
}

TEST(TurboQuantMSECodec, ReconstructionImprovesWithBitsAndZeroStaysZero) {
  at::manual_seed(1);
  const at::Tensor x = at::randn({2, 3, 40, 64});
  double previous = 1e9;
  for (int bits : {1, 2, 3, 4}) {
    const TurboQuantMSECodec codec(64, bits, 0);
    const TurboQuantMSEState state = codec.quantize(x);
    EXPECT_EQ(state.indices.sizes(), (std::vector<std::int64_t>{2, 3, 40, 64 * bits / 32}));
    EXPECT_EQ(state.norms.scalar_type(), at::kHalf);
    EXPECT_EQ(state.length(), 40);
    const double relative =
        codec.dequantize(state).sub(x).pow(2).sum().item<double>() / x.pow(2).sum().item<double>();
    EXPECT_LT(relative, previous) << bits;
    previous = relative;
  }
  EXPECT_LT(previous, 0.02);  // 4 bits

  const TurboQuantMSECodec codec(64, 3, 0);
  const auto zero = codec.quantize(at::zeros({1, 64}));
  EXPECT_EQ(zero.norms.item<float>(), 0.0f);
  EXPECT_TRUE(codec.dequantize(zero).eq(0).all().item<bool>());
}

TEST(TurboQuantMSECodec, ThresholdTiesTakeTheLowerCodeAndZeroBitsStoreNothing) {
  // dim 1: rotation [[1]], levels -1, -1/3, 1/3, 1, thresholds -2/3, 0, 2/3.
  const TurboQuantMSECodec codec(1, 2, 0);
  const float upper = codec.midpoints()[2].item<float>();
  const at::Tensor units = at::tensor(std::vector<float>{0.0f, upper, 0.9f, -1.0f}).reshape({4, 1});
  const at::Tensor codes = codec.quantizeUnit(units).reshape({4});
  const std::vector<std::int32_t> expected = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(codes[i].item<std::int32_t>(), expected[i]) << i;

  const TurboQuantMSECodec none(8, 0, 0);
  const auto state = none.quantize(at::randn({3, 8}));
  EXPECT_EQ(state.indices.sizes(), (std::vector<std::int64_t>{3, 0}));
  EXPECT_TRUE(none.dequantize(state).eq(0).all().item<bool>());
  EXPECT_EQ(none.midpoints().numel(), 0);
}

TEST(TurboQuantMSECodec, ScoresAndWeightedSumsEqualThoseOfTheDequantisedVectors) {
  at::manual_seed(2);
  const TurboQuantMSECodec codec(32, 3, 5);
  const at::Tensor keys = at::randn({1, 2, 9, 32});
  const TurboQuantMSEState state = codec.quantize(keys);
  const at::Tensor restored = codec.dequantize(state);  // [1, 2, 9, 32]
  const at::Tensor q = at::randn({1, 2, 3, 4, 32});     // [B, H, M, L, D]
  const at::Tensor expectedScores = at::matmul(q, restored.unsqueeze(2).transpose(-1, -2));
  EXPECT_TRUE(at::allclose(codec.score(q, state), expectedScores, 1e-4, 1e-4));

  const at::Tensor w = at::randn({1, 2, 3, 4, 9});
  EXPECT_TRUE(at::allclose(codec.weightedSum(w, state), at::matmul(w, restored.unsqueeze(2)), 1e-4, 1e-4));
  EXPECT_TRUE(at::allclose(codec.weightedSumFromScores(w, state),
                           at::matmul(w.softmax(-1), restored.unsqueeze(2)), 1e-4, 1e-4));
}

TEST(TurboQuantProdCodec, ScoresMatchItsReconstructionAndOneBitUsesTheSketchAlone) {
  at::manual_seed(3);
  for (int bits : {1, 3}) {
    const TurboQuantProdCodec codec(32, bits, 7);
    EXPECT_EQ(codec.mseCodec().bits(), bits - 1);
    EXPECT_FLOAT_EQ(codec.scale(), 1.2533141f / 32);
    EXPECT_EQ(codec.queryTransformT().sizes(), (std::vector<std::int64_t>{32, 64}));
    const at::Tensor keys = at::randn({1, 1, 6, 32});
    const TurboQuantProdState state = codec.quantize(keys);
    EXPECT_EQ(state.qjlSigns.size(-1), 1);
    const at::Tensor q = at::randn({1, 1, 2, 1, 32});
    const at::Tensor expected = at::matmul(q, codec.dequantize(state).unsqueeze(2).transpose(-1, -2));
    EXPECT_TRUE(at::allclose(codec.score(q, state), expected, 1e-3, 1e-3)) << bits;
  }
}

TEST(TurboQuantProdCodec, InnerProductsAreUnbiasedOverSeeds) {
  // Averaged over independent sketches the estimate approaches the true inner product.
  at::manual_seed(4);
  const at::Tensor key = at::randn({1, 1, 1, 16});
  const at::Tensor q = at::randn({1, 1, 1, 1, 16});
  const double exact = q.reshape({16}).dot(key.reshape({16})).item<double>();
  double sum = 0;
  constexpr int kSeeds = 200;
  for (int seed = 0; seed < kSeeds; ++seed) {
    const TurboQuantProdCodec codec(16, 2, static_cast<std::uint64_t>(seed) * 2);
    sum += codec.score(q, codec.quantize(key)).item<double>();
  }
  EXPECT_NEAR(sum / kSeeds, exact, 0.1 * key.norm().item<double>() * q.norm().item<double>());
}

}  // namespace
}  // namespace tessary::gemma4
