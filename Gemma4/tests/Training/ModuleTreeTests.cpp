#include <ATen/ops/allclose.h>
#include <gtest/gtest.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <set>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Text/Gemma4TextModel.h"
#include "Gemma4/Text/WeightReader.h"
#include "Gemma4/Training/TrainableGemma4.h"
#include "TinyModel.h"

namespace tessary::gemma4 {
namespace {

using testing::kGroupSize;
using testing::tinyConfig;
using testing::tinyTokens;
using testing::tinyWeights;

struct Variant {
  const char* name;
  std::optional<int> bits;
  bool kEqV;
  bool perLayerInputs;
};

class TrainableTree : public ::testing::TestWithParam<Variant> {};

Gemma4TextConfig configFor(const Variant& v) {
  Gemma4TextConfig c = tinyConfig();
  if (v.kEqV) {
    c.attentionKEqV = true;
    c.numGlobalKeyValueHeads = 2;
  }
  if (!v.perLayerInputs) c.hiddenSizePerLayerInput = 0;
  return c;
}

TEST_P(TrainableTree, PathsAreTheCheckpointKeysAndLogitsMatchTheRuntime) {
  const Gemma4TextConfig config = configFor(GetParam());
  const TensorMap weights = tinyWeights(config, GetParam().bits);
  const auto model = TrainableGemma4Model::load(config, weights, kGroupSize);

  std::set<std::string> paths;
  for (const auto& [path, tensor] : model->namedParameters()) paths.insert(path);
  std::set<std::string> keys;
  for (const auto& entry : weights) keys.insert(entry.first);
  EXPECT_EQ(paths, keys);

  const Gemma4LanguageModel runtime(config, WeightReader(weights, kGroupSize).child("language_model"));
  TextForwardInputs in;
  in.inputs = tinyTokens();
  at::NoGradGuard noGrad;
  const at::Tensor expected = runtime(in);
  const at::Tensor logits = model->forward(tinyTokens());
  ASSERT_EQ(logits.sizes(), expected.sizes());
  EXPECT_TRUE(at::allclose(logits, expected, 1e-4, 1e-4));
}

INSTANTIATE_TEST_SUITE_P(Layouts, TrainableTree,
                         ::testing::Values(Variant{"float", std::nullopt, false, true},
                                           Variant{"fourBit", 4, false, true},
                                           Variant{"keysAsValues", std::nullopt, true, false},
                                           Variant{"eightBitKeysAsValues", 8, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrainableTreeModules, FlagsModesWalkAndReplace) {
  const Gemma4TextConfig config = tinyConfig();
  const auto model = TrainableGemma4Model::load(config, tinyWeights(config, 4), kGroupSize);

  // Quantised weights are frozen even when everything is unfrozen; norms train.
  model->unfreeze();
  std::set<std::string> trainable;
  for (const auto& [path, t] : model->trainableParameters()) trainable.insert(path);
  EXPECT_FALSE(trainable.count("language_model.model.layers.0.self_attn.q_proj.weight"));
  EXPECT_FALSE(trainable.count("language_model.model.layers.0.self_attn.q_proj.scales"));
  EXPECT_TRUE(trainable.count("language_model.model.layers.0.input_layernorm.weight"));
  EXPECT_TRUE(trainable.count("language_model.model.layers.5.layer_scalar"));
  model->freeze();
  EXPECT_TRUE(model->trainableParameters().empty());
  TrainableModule* norm = model->module("language_model.model.norm");
  ASSERT_NE(norm, nullptr);
  norm->setTrainable("weight", true);
  ASSERT_EQ(model->trainableParameters().size(), 1u);
  EXPECT_EQ(model->trainableParameters()[0].first, "language_model.model.norm.weight");

  EXPECT_FALSE(model->isTraining());
  model->train();
  EXPECT_TRUE(model->module("language_model.model.layers.3.mlp.up_proj")->isTraining());
  model->eval();
  EXPECT_FALSE(model->module("language_model.model.layers.3.mlp.up_proj")->isTraining());

  std::size_t quantisedLinears = 0;
  for (auto& [path, module] : model->namedModules()) quantisedLinears += module->kind() == "QuantizedLinear";
  // Seven projections and the per-layer gate in each layer, plus the per-layer model projection.
  EXPECT_EQ(quantisedLinears, 6u * 8u + 1u);

  const std::string path = "language_model.model.layers.2.mlp.down_proj";
  auto replacement = std::make_shared<TrainableLinear>(at::zeros({32, 64}));
  const auto old = model->replaceModule(path, replacement);
  EXPECT_EQ(old->kind(), "QuantizedLinear");
  EXPECT_EQ(model->module(path), replacement.get());
  EXPECT_THROW(model->replaceModule("language_model.model.layers.9.mlp", replacement), TessaryError);
  EXPECT_EQ(model->module("language_model.nothing.here"), nullptr);
}

TEST(TrainableTreeModules, GradientsOnlyWhenRecordingAndRefusals) {
  const Gemma4TextConfig config = tinyConfig();
  const auto model = TrainableGemma4Model::load(config, tinyWeights(config, std::nullopt), kGroupSize);
  model->unfreeze();
  {
    at::NoGradGuard noGrad;
    const at::Tensor logits = model->forward(tinyTokens());
    EXPECT_FALSE(logits.requires_grad());
  }
  const at::Tensor logits = model->forward(tinyTokens());
  ASSERT_TRUE(logits.requires_grad());
  logits.sum().backward();
  const auto& embed = model->module("language_model.model.embed_tokens")->parameter("weight");
  ASSERT_TRUE(embed.grad().defined());
  EXPECT_GT(embed.grad().abs().sum().item<float>(), 0.0f);

  TensorMap extra = tinyWeights(config, std::nullopt);
  extra["language_model.model.layers.0.surprise.weight"] = at::zeros({2});
  EXPECT_THROW(TrainableGemma4Model::load(config, extra, kGroupSize), TessaryError);
  TensorMap missing = tinyWeights(config, std::nullopt);
  missing.erase("language_model.model.layers.1.mlp.up_proj.weight");
  EXPECT_THROW(TrainableGemma4Model::load(config, missing, kGroupSize), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
