#include <ATen/ops/allclose.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <gtest/gtest.h>
#include <torch/csrc/autograd/grad_mode.h>

#include "Gemma4/Training/Gemma4OnTheFlyQuantization.h"
#include "Gemma4/Training/Layers.h"
#include "Gemma4/Training/TrainableGemma4.h"
#include "TinyModel.h"

namespace tessary::gemma4 {
namespace {

using Mode = Gemma4OnTheFlyQuantization::Mode;

TEST(MXQuantization, ExactElementsAndTheRoundingBound) {
  // One block: E2M1 values times 2^-3, with a peak of 6 · 2^-3 setting the scale.
  std::vector<float> row{6, -3, 0.5f, 1.5f, -4, 0, 2, 1};
  row.resize(32, 0.0f);
  at::Tensor exact = at::tensor(row).mul(0.125f).reshape({1, 32});
  EXPECT_TRUE(at::equal(mxDequantize(mxQuantize(exact, MXMode::mxfp4)), exact));
  EXPECT_TRUE(at::equal(mxDequantize(mxQuantize(exact, MXMode::mxfp8)), exact));

  at::manual_seed(11);
  const at::Tensor w = at::randn({6, 64});
  for (const auto& [mode, share] : {std::pair{MXMode::mxfp4, 0.25}, std::pair{MXMode::mxfp8, 0.125}}) {
    const MXQuantizedTensor q = mxQuantize(w, mode);
    EXPECT_EQ(q.packed.size(1), 64 * q.bits() / 32);
    EXPECT_EQ(q.scales.scalar_type(), at::kByte);
    const at::Tensor error = mxDequantize(q).sub(w).abs().reshape({6, 2, 32});
    const at::Tensor peaks = w.abs().reshape({6, 2, 32}).amax(-1, true);
    EXPECT_TRUE(error.le(peaks.mul(share)).all().item<bool>());
    const at::Tensor ids = at::tensor(std::vector<std::int64_t>{5, 0, 5}, at::kLong);
    EXPECT_TRUE(at::equal(mxDequantizeRows(q, ids), mxDequantize(q).index_select(0, ids)));
  }
  EXPECT_ANY_THROW(mxQuantize(at::randn({2, 48}), MXMode::mxfp4));
}

TEST(OnTheFlyQuantization, MXModelsMatchTheirDequantisedTwins) {
  const Gemma4TextConfig config = testing::tinyConfig();
  for (Mode mode : {Mode::mxfp4, Mode::mxfp8}) {
    const auto model = TrainableGemma4Model::load(config, testing::tinyWeights(config, std::nullopt), 32);
    ::testing::internal::CaptureStderr();
    const std::int64_t replaced = Gemma4OnTheFlyQuantization::apply(model.get(), 4, 32, mode, {});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Eight projections a layer, the model projection and both embedding tables.
    EXPECT_EQ(replaced, 6 * 9 + 3);
    auto twin = TrainableGemma4Model::load(config, testing::tinyWeights(config, std::nullopt), 32);
    for (const auto& [path, module] : model->namedModules()) {
      const auto* layer = dynamic_cast<const TrainableLinear*>(module);
      if (!layer || !layer->mxQuantized()) continue;
      twin->module(path)->assignParameter("weight", layer->denseWeight());
    }
    at::NoGradGuard noGrad;
    // Packed blocks of 32 against float weights holding the same values.
    EXPECT_TRUE(at::allclose(model->forward(testing::tinyTokens()), twin->forward(testing::tinyTokens()), 1e-4, 1e-4));
  }
}

std::shared_ptr<ModuleGroup> treeWith(const std::vector<std::string>& linearPaths) {
  auto root = std::make_shared<ModuleGroup>();
  for (const std::string& path : linearPaths) {
    ModuleGroup* parent = root.get();
    std::string rest = path;
    for (auto dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.')) {
      const std::string name = rest.substr(0, dot);
      if (!parent->child(name)) parent->add(name, std::make_shared<ModuleGroup>());
      parent = static_cast<ModuleGroup*>(parent->child(name));
      rest = rest.substr(dot + 1);
    }
    parent->add(rest, std::make_shared<TrainableLinear>(at::randn({4, 128})));
  }
  root->add("norm", std::make_shared<TrainableRMSNorm>(at::ones({128}), 1e-6f));
  return root;
}

TEST(OnTheFlyQuantization, ExclusionsGroupSizesAndMessages) {
  const std::vector<std::string> paths{"vision_tower.layers.0.linear", "model.audio_tower.proj",
                                       "model.embed_vision.proj", "language_model.layers.0.q_proj",
                                       "language_model.layers.0.audio_towers"};
  auto tree = treeWith(paths);
  EXPECT_EQ(Gemma4OnTheFlyQuantization::apply(tree.get(), 4, 128, Mode::affine,
                                               Gemma4OnTheFlyQuantization::multimodalEncoderPrefixes),
            2);
  EXPECT_EQ(tree->module("model.audio_tower.proj")->kind(), "Linear");
  EXPECT_EQ(tree->module("vision_tower.layers.0.linear")->kind(), "Linear");
  const auto* q = static_cast<TrainableLinear*>(tree->module("language_model.layers.0.q_proj"));
  EXPECT_EQ(q->kind(), "QuantizedLinear");
  EXPECT_EQ(q->quantized()->groupSize, 128);
  EXPECT_EQ(tree->module("norm")->kind(), "RMSNorm");

  EXPECT_TRUE(Gemma4OnTheFlyQuantization::isExcluded("audio_tower.x", {"audio"}));
  EXPECT_FALSE(Gemma4OnTheFlyQuantization::isExcluded("model.audio_tower.x", {"tower"}));

  auto mx = treeWith({"a.b"});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Gemma4OnTheFlyQuantization::apply(mx.get(), 4, 64, Mode::mxfp4, {}), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[OnTheFlyQuantization] WARNING: mxfp4 requires group_size=32, overriding user value 64 \u2192 32\n");
  EXPECT_TRUE(static_cast<TrainableLinear*>(mx->module("a.b"))->mxQuantized().has_value());

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Gemma4OnTheFlyQuantization::apply(nullptr, 4, 64, Mode::affine, {}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[OnTheFlyQuantization] modele non-Module, skip\n");
  EXPECT_EQ(Gemma4OnTheFlyQuantization::mode("mxfp8"), Mode::mxfp8);
  EXPECT_EQ(Gemma4OnTheFlyQuantization::mode("MXFP8"), std::nullopt);
}

}  // namespace
}  // namespace tessary::gemma4
