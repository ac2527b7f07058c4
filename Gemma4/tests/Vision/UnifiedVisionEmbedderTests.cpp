#include <ATen/Context.h>
#include <ATen/TensorOperators.h>
#include <ATen/ops/allclose.h>
#include <ATen/ops/layer_norm.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <gtest/gtest.h>

#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Vision/RandomVisionWeights.h"
#include "Gemma4/Vision/UnifiedVisionEmbedder.h"

namespace tessary::gemma4 {
namespace {

class TinyUnifiedEmbedder : public testing::Test {
 protected:
  TinyUnifiedEmbedder() {
    config.modelPatchSize = 2;  // patches of 12 values
    config.mmEmbedDim = 8;
    config.outputProjDims = 8;
    config.mmPosembSize = 6;
  }

  at::Tensor w(const std::string& key) const { return weights.at("vision_embedder." + key); }
  at::Tensor ln(const at::Tensor& x, const std::string& key) const {
    return at::layer_norm(x, {x.size(-1)}, w(key + ".weight"), w(key + ".bias"), 1e-5);
  }
  // Everything before the position embedding.
  at::Tensor projected(const at::Tensor& patches) const {
    return ln(at::matmul(ln(patches, "patch_ln1"), w("patch_dense.weight").t()) + w("patch_dense.bias"),
              "patch_ln2");
  }

  Gemma4UnifiedVisionConfig config;
  TensorMap weights;
};

TEST_F(TinyUnifiedEmbedder, PositionsAddTheirColumnAndRowRowsExceptWherePadding) {
  weights = randomUnifiedVisionWeights(config, 4);
  const WeightReader reader(weights, 64);
  const Gemma4UnifiedVisionEmbedder embedder(config, reader.child("vision_embedder"));
  EXPECT_TRUE(reader.unusedKeys().empty());
  EXPECT_EQ(embedder.patchDim(), 12);

  at::manual_seed(3);
  const at::Tensor patches = at::randn({1, 4, 12});
  const at::Tensor ids = at::tensor(std::vector<std::int64_t>{2, 3, -1, -1, 5, -1, 0, 4}).reshape({1, 4, 2});
  const at::Tensor out = embedder(patches, ids);
  ASSERT_EQ(out.sizes(), (std::vector<std::int64_t>{1, 4, 8}));

  const at::Tensor base = projected(patches);
  const at::Tensor table = w("pos_embedding");  // [6, 2, 8]
  const at::Tensor posNormW = w("pos_norm.weight");
  auto posNorm = [&](const at::Tensor& x) {
    return at::layer_norm(x, {8}, posNormW, w("pos_norm.bias"), 1e-5);
  };
  const std::vector<at::Tensor> expected = {
      posNorm(base[0][0] + table[2][0] + table[3][1]),
      posNorm(base[0][1]),                // padding: projected and normalised, no position
      posNorm(base[0][2] + table[5][0]),  // (5, -1): the column only
      posNorm(base[0][3] + table[0][0] + table[4][1]),
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(at::allclose(out[0][static_cast<std::int64_t>(i)], expected[i], 1e-5, 1e-5)) << i;

  // Without ids only the norms and the projection apply; a grid of patches flattens row-major.
  EXPECT_TRUE(at::allclose(embedder(patches, std::nullopt), posNorm(base), 1e-5, 1e-5));
  EXPECT_TRUE(
      at::allclose(embedder(patches.reshape({1, 2, 2, 12}), std::nullopt), posNorm(base), 1e-5, 1e-5));

  // Positions past the table, and patches of the wrong length, are refused.
  EXPECT_THROW(embedder(patches, ids.clamp_min(0).add(3)), TessaryError);
  EXPECT_THROW(embedder(at::randn({1, 4, 10}), std::nullopt), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
