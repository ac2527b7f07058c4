#include <ATen/Context.h>
#include <ATen/TensorOperators.h>
#include <ATen/ops/allclose.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/full.h>
#include <ATen/ops/isfinite.h>
#include <ATen/ops/rand.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Vision/RandomVisionWeights.h"
#include "Gemma4/Vision/VisionModel.h"
#include "Gemma4/Vision/VisionRoPE.h"

namespace tessary::gemma4 {
namespace {

using Shape = std::vector<std::int64_t>;

// Patch 4, pooling 2, 4 soft tokens: at most 16 patches, a 16 x 16 image fills them.
Gemma4VisionConfig tinyConfig() {
  Gemma4VisionConfig c;
  c.hiddenSize = 16;
  c.intermediateSize = 32;
  c.numHiddenLayers = 2;
  c.numAttentionHeads = 2;
  c.numKeyValueHeads = 1;
  c.headDim = 8;
  c.patchSize = 4;
  c.poolingKernelSize = 2;
  c.positionEmbeddingSize = 8;
  c.defaultOutputLength = 4;
  return c;
}

at::Tensor rowNorms(const at::Tensor& tokens) {
  return tokens.select(0, 0).norm(2, {-1});
}

class TinyVisionTower : public testing::Test {
 protected:
  Gemma4VisionConfig config = tinyConfig();
  TensorMap weights = randomVisionWeights(config, {.seed = 3, .clipBound = 6.0f});
  WeightReader reader{weights, 64};
  VisionModel tower{config, reader.child("vision_tower")};
};

TEST_F(TinyVisionTower, FullImagesGiveOnePooledTokenPerCellAndBatchItemsStayIndependent) {
  EXPECT_TRUE(reader.unusedKeys().empty());
  EXPECT_EQ(tower.maxPatches(), 16);
  at::manual_seed(1);
  const at::Tensor images = at::rand({2, 3, 16, 16});
  const at::Tensor tokens = tower(images);
  ASSERT_EQ(tokens.sizes(), (Shape{2, 4, 16}));
  EXPECT_TRUE(at::isfinite(tokens).all().item<bool>());
  EXPECT_TRUE(rowNorms(tokens).gt(0).all().item<bool>());
  EXPECT_TRUE(at::allclose(tower(images.narrow(0, 1, 1)), tokens.narrow(0, 1, 1), 1e-5, 1e-5));
  // The patch grid matters: the same pixels cut differently give other tokens.
  EXPECT_FALSE(
      at::allclose(tower(images.narrow(0, 0, 1).transpose(2, 3)), tokens.narrow(0, 0, 1), 1e-3, 1e-3));
}

TEST_F(TinyVisionTower, SmallImagesLeaveTheCellsNoPatchReachesAtZero) {
  struct Case {
    std::int64_t height, width;
    std::vector<bool> filled;  // per pooled cell
  };
  const std::vector<Case> cases = {
      {8, 8, {true, false, false, false}},  // 2 x 2 patches: one cell
      {8, 16, {true, true, false, false}},  // 2 x 4 patches: two cells side by side
      {16, 8, {true, true, false, false}},  // 4 x 2 patches: one column of two cells, counted row-major
  };
  at::manual_seed(2);
  for (const Case& c : cases) {
    const at::Tensor tokens = tower(at::rand({1, 3, c.height, c.width}));
    ASSERT_EQ(tokens.sizes(), (Shape{1, 4, 16}));
    const at::Tensor norms = rowNorms(tokens);
    for (std::int64_t i = 0; i < 4; ++i) {
      EXPECT_EQ(norms[i].item<float>() > 0, c.filled[static_cast<std::size_t>(i)])
          << c.height << "x" << c.width << " cell " << i;
    }
  }
  // Padding is invisible: a tower sized for exactly 2 x 2 patches gives the same first token.
  Gemma4VisionConfig exact = config;
  exact.defaultOutputLength = 1;
  const VisionModel exactTower(exact, WeightReader(weights, 64).child("vision_tower"));
  const at::Tensor image = at::rand({1, 3, 8, 8});
  EXPECT_TRUE(at::allclose(exactTower(image), tower(image).narrow(1, 0, 1), 1e-5, 1e-5));
}

TEST(VisionPooler, AveragesEachCellAndIgnoresPaddingRows) {
  // A 4 x 2 patch grid and four padding rows holding garbage, pooled 2 x 2 into 2 tokens.
  std::vector<std::int32_t> xy;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) xy.insert(xy.end(), {x, y});
  for (int i = 0; i < 4; ++i) xy.insert(xy.end(), {-1, -1});
  const at::Tensor positions = at::tensor(xy, at::kInt).reshape({1, 12, 2});
  at::Tensor padding = at::zeros({1, 12}, at::kBool);
  padding.narrow(1, 8, 4).fill_(true);
  at::Tensor h = at::arange(12, at::kFloat).reshape({1, 12, 1}).repeat({1, 1, 4});
  h.narrow(1, 8, 4).fill_(1000.0f);

  // 12 rows into 3 tokens: k = 2; patches 0,1,4,5 -> cell 0, 2,3,6,7 -> cell 1, cell 2 only padding.
  const VisionPooler pooler(4, 3);
  const auto [tokens, mask] = pooler(h, positions, padding);
  ASSERT_EQ(tokens.sizes(), (Shape{1, 3, 4}));
  const float root = 2.0f;  // sqrt(hidden 4)
  EXPECT_FLOAT_EQ(tokens[0][0][0].item<float>(), (0 + 1 + 4 + 5) / 4.0f * root);
  EXPECT_FLOAT_EQ(tokens[0][1][0].item<float>(), (2 + 3 + 6 + 7) / 4.0f * root);
  EXPECT_FLOAT_EQ(tokens[0][2][0].item<float>(), 0.0f);
  // Padding patches clip to (0, 0) and count for cell 0; no patch reaches cell 2.
  EXPECT_TRUE(at::equal(mask, at::tensor(std::vector<std::int32_t>{1, 1, 0}).to(at::kBool).reshape({1, 3})));

  // As many rows as tokens: no pooling, only zeroed padding and the scale; the mask is the padding.
  const auto [same, sameMask] = VisionPooler(4, 12)(h, positions, padding);
  EXPECT_FLOAT_EQ(same[0][7][0].item<float>(), 7 * root);
  EXPECT_FLOAT_EQ(same[0][9][0].item<float>(), 0.0f);
  EXPECT_TRUE(at::equal(sameMask, padding));
}

TEST(VisionTowerConfigurations, PoolingClippingAndStandardisationVariants) {
  at::manual_seed(5);
  const at::Tensor image = at::rand({1, 3, 16, 16});

  // k = 1: 16 patches are the 16 tokens, padding included when the image is small.
  Gemma4VisionConfig unpooled = tinyConfig();
  unpooled.poolingKernelSize = 1;
  unpooled.defaultOutputLength = 16;
  const TensorMap unpooledWeights = randomVisionWeights(unpooled, {.seed = 7});
  const VisionModel flat(unpooled, WeightReader(unpooledWeights, 64).child("vision_tower"));
  EXPECT_EQ(flat(image).sizes(), (Shape{1, 16, 16}));
  const at::Tensor small = flat(at::rand({1, 3, 8, 8}));
  EXPECT_TRUE(rowNorms(small).narrow(0, 0, 4).gt(0).all().item<bool>());
  EXPECT_TRUE(rowNorms(small).narrow(0, 4, 12).eq(0).all().item<bool>());

  // Clipping on without bounds in the checkpoint clips nothing.
  Gemma4VisionConfig plain = tinyConfig();
  plain.useClippedLinears = false;
  const TensorMap noBounds = randomVisionWeights(plain, {.seed = 8});
  const VisionModel unclipped(plain, WeightReader(noBounds, 64).child("vision_tower"));
  const VisionModel clippedWithoutBounds(tinyConfig(), WeightReader(noBounds, 64).child("vision_tower"));
  const at::Tensor reference = unclipped(image);
  EXPECT_TRUE(at::allclose(clippedWithoutBounds(image), reference, 1e-6, 1e-6));
  // Tight bounds change the result.
  const TensorMap tight = randomVisionWeights(tinyConfig(), {.seed = 8, .clipBound = 0.05f});
  EXPECT_FALSE(at::allclose(VisionModel(tinyConfig(), WeightReader(tight, 64).child("vision_tower"))(image),
                            reference, 1e-3, 1e-3));
  // Bounds the configuration does not clip with are weights nobody reads.
  const WeightReader stray(tight, 64);
  const VisionModel ignoring(plain, stray.child("vision_tower"));
  EXPECT_FALSE(stray.unusedKeys().empty());

  // Standardisation applies the learned bias and scale to the pooled tokens.
  Gemma4VisionConfig standardized = tinyConfig();
  standardized.standardize = true;
  standardized.useClippedLinears = false;
  TensorMap withStd = noBounds;
  withStd["vision_tower.std_bias"] = at::randn({16});
  withStd["vision_tower.std_scale"] = at::randn({16});
  const VisionModel standard(standardized, WeightReader(withStd, 64).child("vision_tower"));
  EXPECT_TRUE(at::allclose(standard(image),
                           (reference - withStd["vision_tower.std_bias"]) * withStd["vision_tower.std_scale"],
                           1e-5, 1e-5));
  withStd.erase("vision_tower.std_scale");
  EXPECT_THROW(VisionModel(standardized, WeightReader(withStd, 64).child("vision_tower")), TessaryError);
}

TEST_F(TinyVisionTower, ImagesOutsideItsLimitsAreRefused) {
  const std::vector<Shape> shapes = {
      {1, 3, 15, 16},  // a side that is no multiple of the patch size
      {1, 1, 16, 16},  // not three channels
      {3, 16, 16},     // no batch axis
      {1, 3, 32, 32},  // 64 patches for at most 16
      {0, 3, 16, 16},  // no image
  };
  for (const Shape& shape : shapes) EXPECT_THROW(tower(at::zeros(shape)), TessaryError) << shape.size();
}

TEST(VisionRoPE, EachHalfOfTheHeadTurnsByItsOwnAxisAndOnlyRelativePositionsCount) {
  at::manual_seed(9);
  const at::Tensor q = at::randn({1, 1, 2, 8});
  const at::Tensor k = at::randn({1, 1, 2, 8});
  auto at2 = [](int x, int y) {
    return at::tensor(std::vector<std::int32_t>{x, y}, at::kInt).reshape({1, 1, 2});
  };

  EXPECT_TRUE(at::allclose(applyMultidimensionalRoPE(q, at2(0, 0), 100.0f), q));
  const at::Tensor base = applyMultidimensionalRoPE(q, at2(3, 1), 100.0f);
  const at::Tensor movedRow = applyMultidimensionalRoPE(q, at2(3, 5), 100.0f);
  EXPECT_TRUE(at::allclose(base.narrow(-1, 0, 4), movedRow.narrow(-1, 0, 4)));   // columns: first half
  EXPECT_FALSE(at::allclose(base.narrow(-1, 4, 4), movedRow.narrow(-1, 4, 4)));  // rows: second half
  EXPECT_TRUE(at::allclose(base.norm(2, {-1}), q.norm(2, {-1}), 1e-5, 1e-5));

  // A query-key score depends on the offset between their positions only.
  auto score = [&](int qx, int qy, int kx, int ky) {
    return (applyMultidimensionalRoPE(q, at2(qx, qy), 100.0f) *
            applyMultidimensionalRoPE(k, at2(kx, ky), 100.0f))
        .sum(-1);
  };
  EXPECT_TRUE(at::allclose(score(5, 2, 3, 7), score(4, 0, 2, 5), 1e-4, 1e-4));
  EXPECT_FALSE(at::allclose(score(5, 2, 3, 7), score(5, 2, 3, 6), 1e-4, 1e-4));

  // One position per token turns the whole head.
  const at::Tensor single = applyMultidimensionalRoPE(q, at::full({1, 1}, 2, at::kInt), 100.0f);
  EXPECT_TRUE(at::allclose(single.norm(2, {-1}), q.norm(2, {-1}), 1e-5, 1e-5));
  EXPECT_THROW(applyMultidimensionalRoPE(at::randn({1, 1, 1, 6}), at2(1, 1), 100.0f), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
