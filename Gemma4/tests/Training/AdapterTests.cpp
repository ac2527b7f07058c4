#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/matmul.h>
#include <gtest/gtest.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <filesystem>
#include <fstream>

#include "Core/Base/TessaryError.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/Text/Gemma4TextModel.h"
#include "Gemma4/Text/WeightReader.h"
#include "Gemma4/Training/AdamOptimizer.h"
#include "Gemma4/Training/AdapterLayers.h"
#include "Gemma4/Training/Adapters.h"
#include "Gemma4/Training/Gemma4LoRAInference.h"
#include "Gemma4/Training/TrainingBatches.h"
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
  bool dora;
};

class Adapters : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tessary-adapter-" + std::string(GetParam().name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::shared_ptr<TrainableGemma4Model> freshModel() const {
    return TrainableGemma4Model::load(config_, weights_, kGroupSize);
  }
  AdapterConfiguration configuration() const {
    return {.numLayers = 2, .fineTuneType = GetParam().dora ? AdapterType::dora : AdapterType::lora, .rank = 4,
            .scale = 2.0f};
  }
  static at::Tensor logits(const TrainableGemma4Model& model) {
    at::NoGradGuard noGrad;
    return model.forward(tinyTokens());
  }

  Gemma4TextConfig config_ = tinyConfig();
  TensorMap weights_ = tinyWeights(config_, GetParam().bits);
  std::filesystem::path folder_;
};

// On a packed base every fused weight lies within half a quantisation step
// (its group's scale) of the merged float weight.
void expectWithinQuantisationError(const LoRALinear& adapter, const TrainableLinear& fused, float scale) {
  at::NoGradGuard noGrad;
  const QuantizedTensor q = *fused.quantized();
  at::Tensor exact = adapter.base()->denseWeight().add(
      at::matmul(adapter.parameter("lora_a"), adapter.parameter("lora_b")).t().mul(scale));
  if (adapter.isDoRA()) exact = exact.mul(adapter.parameter("m").div(exact.norm(2, {1})).unsqueeze(1));
  const at::Tensor halfStep = q.scales.repeat_interleave(q.groupSize, 1).mul(0.5f).add(1e-5f);
  EXPECT_TRUE(dequantize(q).sub(exact).abs().le(halfStep).all().item<bool>());
}

TEST_P(Adapters, UntrainedAdaptersChangeNothingAndCoverTheLastLayers) {
  const auto model = freshModel();
  const at::Tensor base = logits(*model);
  const std::vector<std::string> paths = convertToAdapters(*model, configuration());
  // Layers 4 and 5 attend over earlier keys and values: no key or value adapters there.
  const std::vector<std::string> expected{
      "language_model.model.layers.4.self_attn.q_proj", "language_model.model.layers.4.self_attn.o_proj",
      "language_model.model.layers.4.mlp.gate_proj",    "language_model.model.layers.4.mlp.up_proj",
      "language_model.model.layers.4.mlp.down_proj",    "language_model.model.layers.5.self_attn.q_proj",
      "language_model.model.layers.5.self_attn.o_proj", "language_model.model.layers.5.mlp.gate_proj",
      "language_model.model.layers.5.mlp.up_proj",      "language_model.model.layers.5.mlp.down_proj"};
  EXPECT_EQ(paths, expected);
  EXPECT_TRUE(at::allclose(logits(*model), base, 1e-5, 1e-5));
  for (const auto& [path, tensor] : model->trainableParameters()) {
    const std::string name = path.substr(path.rfind('.') + 1);
    EXPECT_TRUE(name == "lora_a" || name == "lora_b" || name == "m") << path;
  }
  EXPECT_EQ(model->trainableParameters().size(), paths.size() * (GetParam().dora ? 3 : 2));

  const auto all = freshModel();
  AdapterConfiguration wide = configuration();
  wide.numLayers = 99;
  wide.keys = std::vector<std::string>{"self_attn.k_proj", "self_attn.v_proj", "mlp.nothing"};
  EXPECT_EQ(convertToAdapters(*all, wide).size(), 12u);  // every layer has both projections
  const auto none = freshModel();
  wide.numLayers = 0;
  EXPECT_TRUE(convertToAdapters(*none, wide).empty());
  wide.keys = std::vector<std::string>{"input_layernorm"};
  wide.numLayers = 1;
  EXPECT_THROW(convertToAdapters(*none, wide), TessaryError);
}

TEST_P(Adapters, TrainedFolderLoadsFusesAndUnloads) {
  at::manual_seed(0);
  const auto model = freshModel();
  const at::Tensor base = logits(*model);
  convertToAdapters(*model, configuration());
  model->train();
  AdamOptimizer optimizer = AdamOptimizer::adam(1e-2f);
  const std::vector<TokenizedSample> samples(4, TokenizedSample{{2, 17, 5, 63, 9, 40, 9, 40}, 0});
  TrainingBatchIterator batches(samples, 4, true);
  std::vector<float> losses;
  for (int step = 0; step < 12; ++step) {
    const auto batch = batches.next();
    const MaskedLoss loss = maskedLoss(*model, batch->tokens, batch->spans);
    loss.loss.backward();
    optimizer.step(model->trainableParameters());
    losses.push_back(loss.loss.item<float>());
  }
  EXPECT_LT(losses.back(), losses.front() * 0.9f);
  model->eval();
  const at::Tensor trained = logits(*model);
  EXPECT_FALSE(at::allclose(trained, base, 1e-3, 1e-3));

  std::ofstream(folder_ / kAdapterConfigFile) << json::serialize(configuration().toJson());
  saveTrainableWeights(*model, folder_ / kAdapterWeightsFile);

  const auto loaded = freshModel();
  Gemma4LoRAInference::loadAdapter(*loaded, folder_);
  EXPECT_TRUE(at::allclose(logits(*loaded), trained, 1e-5, 1e-5));

  const auto fused = freshModel();
  Gemma4LoRAInference::fuseAdapter(*fused, folder_);
  EXPECT_TRUE(adapterPaths(*fused).empty());
  const std::string qProj = "language_model.model.layers.5.self_attn.q_proj";
  EXPECT_EQ(fused->module(qProj)->kind(), GetParam().bits ? "QuantizedLinear" : "Linear");
  if (GetParam().bits) {
    for (const std::string& path : adapterPaths(*loaded)) {
      expectWithinQuantisationError(*static_cast<LoRALinear*>(loaded->module(path)),
                                    *static_cast<TrainableLinear*>(fused->module(path)), configuration().scale);
    }
    // Requantised, the fused model still sits far nearer the trained one than the base does.
    EXPECT_LT(logits(*fused).sub(trained).abs().mean().item<double>(),
              0.5 * base.sub(trained).abs().mean().item<double>());
  } else {
    EXPECT_TRUE(at::allclose(logits(*fused), trained, 1e-4, 1e-4));
  }

  // The inference runtime takes the adapter as a fused weight table.
  {
    const TensorMap table = Gemma4LoRAInference::fusedWeights(config_, weights_, kGroupSize, folder_);
    const Gemma4LanguageModel runtime(config_, WeightReader(table, kGroupSize).child("language_model"));
    TextForwardInputs in;
    in.inputs = tinyTokens();
    at::NoGradGuard noGrad;
    EXPECT_TRUE(at::allclose(runtime(in), logits(*fused), 1e-4, 1e-4));
  }

  Gemma4LoRAInference::unloadAdapter(*loaded, folder_);
  EXPECT_TRUE(adapterPaths(*loaded).empty());
  EXPECT_TRUE(at::equal(logits(*loaded), base));
  // The packed base came through training, saving and unloading bit for bit.
  if (GetParam().bits) {
    EXPECT_TRUE(at::equal(loaded->module(qProj)->parameter("weight"), weights_.at(qProj + ".weight")));
    EXPECT_TRUE(at::equal(model->module(qProj + ".linear")->parameter("weight"), weights_.at(qProj + ".weight")));
  }
}

TEST_P(Adapters, MissingOrMisfittingFoldersAreClearErrors) {
  const auto model = freshModel();
  // A full fine-tuning folder has no configuration: nothing is touched.
  std::ofstream(folder_ / "model.safetensors") << "x";
  EXPECT_ANY_THROW(Gemma4LoRAInference::loadAdapter(*model, folder_));
  EXPECT_TRUE(adapterPaths(*model).empty());

  const auto trained = freshModel();
  convertToAdapters(*trained, configuration());
  saveTrainableWeights(*trained, folder_ / kAdapterWeightsFile);
  AdapterConfiguration otherRank = configuration();
  otherRank.rank = 2;
  std::ofstream(folder_ / kAdapterConfigFile) << json::serialize(otherRank.toJson());
  try {
    Gemma4LoRAInference::loadAdapter(*freshModel(), folder_);
    ADD_FAILURE() << "a rank mismatch was accepted";
  } catch (const TessaryError& e) {
    EXPECT_NE(std::string(e.what()).find("has shape"), std::string::npos) << e.what();
  }
  AdapterConfiguration moreLayers = configuration();
  moreLayers.numLayers = 3;
  std::ofstream(folder_ / kAdapterConfigFile) << json::serialize(moreLayers.toJson());
  EXPECT_THROW(Gemma4LoRAInference::loadAdapter(*freshModel(), folder_), TessaryError);
  std::ofstream(folder_ / kAdapterConfigFile) << R"({"num_layers": 2, "fine_tune_type": "full", "lora_parameters": {"rank": 4, "scale": 2}})";
  EXPECT_ANY_THROW(Gemma4LoRAInference::loadAdapter(*freshModel(), folder_));
}

INSTANTIATE_TEST_SUITE_P(Bases, Adapters,
                         ::testing::Values(Variant{"loraFloat", std::nullopt, false},
                                           Variant{"loraFourBit", 4, false},
                                           Variant{"doraFloat", std::nullopt, true},
                                           Variant{"doraFourBit", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdapterOptimizer, OneAdamAndOneAdamWStepByHand) {
  for (const float decay : {0.0f, 0.01f}) {
    const at::Tensor p = at::tensor(std::vector<float>{1.0f, -2.0f}).requires_grad_(true);
    p.mutable_grad() = at::tensor(std::vector<float>{0.5f, -0.25f});
    AdamOptimizer optimizer({.learningRate = 0.1f, .weightDecay = decay});
    optimizer.step({{"p", p}});
    // m = 0.1·g, v = 0.001·g²: no bias correction, so the step is lr·0.1g/(sqrt(0.001)|g| + eps).
    for (int i = 0; i < 2; ++i) {
      const double value = i == 0 ? 1.0 : -2.0;
      const double g = i == 0 ? 0.5 : -0.25;
      const double expected =
          value * (1 - 0.1 * decay) - 0.1 * (0.1 * g) / (std::sqrt(0.001 * g * g) + 1e-8);
      EXPECT_NEAR(p[i].item<double>(), expected, 1e-5);  // float32 arithmetic
    }
    EXPECT_FALSE(p.grad().defined());
  }
}

TEST(AdapterConfigurationFile, MembersAndRoundTrip) {
  const AdapterConfiguration dora{.numLayers = 10, .fineTuneType = AdapterType::dora, .rank = 8, .scale = 0.1f};
  EXPECT_EQ(json::serialize(dora.toJson()),
            R"({"num_layers":10,"fine_tune_type":"dora","lora_parameters":{"rank":8,"scale":0.1}})");
  AdapterConfiguration keyed = dora;
  keyed.keys = std::vector<std::string>{"self_attn.q_proj"};
  const json::Value parsed = json::parse(json::serialize(keyed.toJson()));
  EXPECT_EQ(AdapterConfiguration::fromJson(json::Decoder(parsed)), keyed);
  EXPECT_EQ(shortestFloatText(1e-5f), "1e-05");
  EXPECT_EQ(shortestFloatText(20.0f), "20");
}

}  // namespace
}  // namespace tessary::gemma4
