#include <ATen/Context.h>
#include <ATen/TensorOperators.h>
#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/full.h>
#include <ATen/ops/ones.h>
#include <ATen/ops/rand.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/LLM/Generation.h"
#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"
#include "Gemma4/Multimodal/Gemma4MultimodalRegistration.h"
#include "Gemma4/Multimodal/Gemma4StopTokens.h"
#include "Gemma4/Multimodal/Gemma4UnifiedMultimodalLLMModel.h"
#include "Gemma4/Multimodal/RandomMultimodalWeights.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "TinyMultimodal.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;
using namespace testing_tiny;

at::Tensor idsOf(const std::vector<std::int64_t>& ids) {
  return at::tensor(ids, at::kLong).unsqueeze(0);
}

std::vector<std::int64_t> prompt(std::int64_t placeholder, std::int64_t count) {
  std::vector<std::int64_t> ids{2, 105, 10, 11};
  ids.insert(ids.end(), static_cast<std::size_t>(count), placeholder);
  ids.insert(ids.end(), {12, 105, 13});
  return ids;
}

class TinyUnifiedModel : public testing::Test {
 protected:
  void SetUp() override { model.loadWeights(model.sanitize(randomUnifiedMultimodalWeights(config, 23)), 64); }

  Gemma4UnifiedConfig config = unifiedConfig();
  Gemma4UnifiedMultimodalLLMModel model{config};
};

TEST_F(TinyUnifiedModel, VisionTokenMaskOnlyForImagePromptsWithoutAudio) {
  struct Case {
    const char* name;
    at::Tensor ids;
    bool masked;
  };
  const std::vector<Case> cases = {
      {"image and text", idsOf(prompt(kImage, 3)), true},
      {"video and text", idsOf(prompt(kVideo, 2)), true},
      {"image, text and audio", idsOf({10, kImage, kImage, kAudio, 11}), false},
      {"text only", idsOf({10, 11, 12}), false},
      {"a decoding step", idsOf({kImage}), false},
      {"one-dimensional ids", at::tensor(std::vector<std::int64_t>{10, kImage, 11}), true},
  };
  for (const Case& c : cases) {
    const auto mask = model.makeVisionTokenMask(c.ids);
    EXPECT_EQ(mask.has_value(), c.masked) << c.name;
    if (mask) {
      const at::Tensor visual = c.ids.eq(kImage).logical_or(c.ids.eq(kVideo));
      EXPECT_TRUE(at::equal(*mask, visual.reshape({1, -1}))) << c.name;
    }
  }
}

TEST_F(TinyUnifiedModel, ValidPatchesAndAudioMasksChooseWhatIsPlaced) {
  at::manual_seed(11);
  const at::Tensor patches = at::randn({2, 6, 12});
  at::Tensor positions = at::zeros({2, 6, 2}, at::kLong);
  for (std::int64_t i = 0; i < 6; ++i) positions.select(1, i).fill_(i % 3);
  // [0, 5]: nothing of the first image, five positions of the second.
  model.pending().pixelPatches = patches;
  model.pending().imagePositionIds = positions;
  model.pending().validPatches = std::vector<std::int64_t>{0, 5};
  const at::Tensor e = *model.embedWithPendingInputs(idsOf(prompt(kImage, 5)));
  EXPECT_FALSE(model.pending().pixelPatches || model.pending().imagePositionIds ||
               model.pending().validPatches);
  // The second image alone, all six positions, gives the same first five rows.
  model.pending().pixelPatches = patches.narrow(0, 1, 1);
  model.pending().imagePositionIds = positions.narrow(0, 1, 1);
  const at::Tensor whole = *model.embedWithPendingInputs(idsOf(prompt(kImage, 6)));
  EXPECT_TRUE(at::allclose(e.narrow(1, 4, 5), whole.narrow(1, 4, 5), 1e-5, 1e-5));

  // 40 audio positions with 32 valid give 32 soft tokens; without a mask all 40 are placed.
  const at::Tensor features = at::randn({1, 40, 6});
  at::Tensor valid = at::zeros({1, 40}, at::kBool);
  valid.narrow(1, 0, 32).fill_(true);
  model.pending().audioFeatures = features;
  model.pending().audioMask = valid;
  const at::Tensor masked = *model.embedWithPendingInputs(idsOf(prompt(kAudio, 32)));
  model.pending().audioFeatures = features;
  const at::Tensor all = *model.embedWithPendingInputs(idsOf(prompt(kAudio, 40)));
  EXPECT_TRUE(at::allclose(masked.narrow(1, 4, 32), all.narrow(1, 4, 32), 1e-5, 1e-5));

  // Refused, and kept: a mask with no valid entry for audio placeholders, images without position ids.
  model.pending().audioFeatures = features;
  model.pending().audioMask = at::zeros({1, 40}, at::kBool);
  EXPECT_THROW(model(idsOf(prompt(kAudio, 4)), nullptr), TessaryError);
  EXPECT_TRUE(model.pending().audioFeatures.has_value());
  model.pending() = {};
  model.pending().pixelPatches = patches;
  EXPECT_THROW(model(idsOf(prompt(kImage, 12)), nullptr), TessaryError);
  EXPECT_TRUE(model.pending().pixelPatches.has_value());
}

// Logits that pick the scripted ids in turn, whatever the input.
class ScriptedModel final : public LanguageModel {
 public:
  explicit ScriptedModel(std::vector<std::int64_t> script) : script_(std::move(script)) {}
  at::Tensor operator()(const at::Tensor& ids, CacheList*) const override {
    at::Tensor logits = at::zeros({1, ids.size(1), 300});
    logits[0][-1][script_.at(step_++)] = 1.0f;
    return logits;
  }
  CacheList newCache(const std::optional<GenerateParameters>&) const override { return {}; }
  TensorMap sanitize(const TensorMap& weights) const override { return weights; }
  void loadWeights(const TensorMap&, int) override {}
  PreparedInput prepare(const PreparedInput& input) const override { return input; }
  std::vector<const Gemma4DecoderLayer*> loraLayers() const override { return {}; }
  const std::string& modelType() const override { return type_; }
  const std::vector<std::int64_t>& kvHeads() const override { return heads_; }

 private:
  std::vector<std::int64_t> script_;
  mutable std::size_t step_ = 0;
  std::string type_ = "scripted";
  std::vector<std::int64_t> heads_;
};

TEST(GreedyDecode, StopsBeforeEveryGemmaStopIdAndAtTheLimit) {
  for (std::int64_t stop : kGemma4StopTokenIds) {
    const ScriptedModel scripted({7, 8, stop, 9});
    EXPECT_EQ(greedyDecode(scripted, {2, 3}, 10), (std::vector<std::int64_t>{7, 8})) << stop;
  }
  EXPECT_EQ(greedyDecode(ScriptedModel({7, 8, 9}), {2}, 2), (std::vector<std::int64_t>{7, 8}));
  EXPECT_THROW(greedyDecode(ScriptedModel({7}), {}, 2), TessaryError);
}

// Byte fallback for the few tokens the loader needs; the ids are written by hand here.
const char* kTokenizer = R"({"added_tokens": [{"id": 2, "content": "<bos>", "special": true},
  {"id": 1, "content": "<eos>", "special": true}],
  "model": {"type": "BPE", "byte_fallback": true, "vocab": {"<pad>": 0, "<eos>": 1, "<bos>": 2, "a": 30},
  "merges": []}})";

class MultimodalFolders : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("gemma4-multimodal-" + std::to_string(::getpid()));
    fs::remove_all(root);
  }
  void TearDown() override {
    fs::remove_all(root);
    Gemma4MultimodalRegistration::registerModelTypes(false);
  }

  fs::path writeFolder(const std::string& name, const std::string& configJson, const TensorMap& weights) {
    const fs::path folder = root / name;
    fs::create_directories(folder);
    std::ofstream(folder / "config.json") << configJson;
    std::ofstream(folder / "tokenizer.json") << kTokenizer;
    std::vector<StoredTensor> stored;
    for (const auto& [key, tensor] : weights) stored.push_back({key, tensor, std::nullopt});
    writeModelWeights(folder, stored, 16 << 20);
    return folder;
  }

  fs::path root;
};

std::string unifiedConfigJson(const Gemma4UnifiedConfig& c) {
  json::Json j = {{"model_type", "gemma4_unified"},
                  {"text_config", c.textConfig.toJson()},
                  {"vision_config", {{"model_patch_size", 2}, {"mm_embed_dim", 8}, {"mm_posemb_size", 6}}},
                  {"audio_config", {{"audio_embed_dim", 6}}},
                  {"image_token_id", kImage},
                  {"audio_token_id", kAudio},
                  {"video_token_id", kVideo},
                  {"boa_token_id", kBoa},
                  {"eoa_token_id", kEoa}};
  return json::serialize(j);
}

TEST_F(MultimodalFolders, BothMultimodalTypesLoadThroughTheRegistryAndGenerateFromImagesAndAudio) {
  const Gemma4Config config = testing_tiny::config();
  const Gemma4UnifiedConfig unified = unifiedConfig();
  const fs::path standardFolder =
      writeFolder("standard", json::serialize(config.toJson()), randomMultimodalWeights(config, 31));
  const fs::path unifiedFolder =
      writeFolder("unified", unifiedConfigJson(unified), randomUnifiedMultimodalWeights(unified, 32));

  // Text-only registration loads the text stack alone, dropping the tower tensors.
  Gemma4MultimodalRegistration::registerModelTypes(false);
  EXPECT_NE(dynamic_cast<Gemma4LLMModel*>(loadModelFolder(standardFolder).model.get()), nullptr);

  Gemma4MultimodalRegistration::registerModelTypes(true);
  LoadedModel standard = loadModelFolder(standardFolder);
  auto* multimodal = dynamic_cast<Gemma4MultimodalLLMModel*>(standard.model.get());
  ASSERT_NE(multimodal, nullptr);
  LoadedModel unifiedLoaded = loadModelFolder(unifiedFolder);
  auto* unifiedModel = dynamic_cast<Gemma4UnifiedMultimodalLLMModel*>(unifiedLoaded.model.get());
  ASSERT_NE(unifiedModel, nullptr);

  auto checkGenerated = [](const std::vector<std::int64_t>& ids, const char* what) {
    EXPECT_LE(ids.size(), 6u) << what;
    for (std::int64_t id : ids) {
      EXPECT_FALSE(isGemma4StopToken(id)) << what;
      EXPECT_TRUE(id >= 0 && id < 300) << what;
    }
  };

  // Audio: the placeholder expanded to the soft-token count, greedy decoding consumes the pending audio.
  std::mt19937 rng(5);
  std::normal_distribution<float> normal(0, 0.1f);
  std::vector<float> samples(16000);
  for (float& s : samples) s = normal(rng);
  const AudioInputReport report = multimodal->setPendingAudio(samples);
  const std::vector<std::int64_t> audioPrompt =
      expandAudioPlaceholders({2, 105, kAudio, 10, 106, 105}, report.numTokens, kAudio, kBoa, kEoa);
  checkGenerated(greedyDecode(*multimodal, audioPrompt, 6), "audio");
  EXPECT_TRUE(multimodal->pending().empty());

  // An image through the same model.
  at::manual_seed(12);
  multimodal->pending().pixelValues = at::rand({1, 3, 16, 16});
  checkGenerated(greedyDecode(*multimodal, prompt(kImage, 4), 6), "image");
  EXPECT_TRUE(multimodal->pending().empty());

  // The unified model: image patches with positions, then audio feature vectors.
  unifiedModel->pending().pixelPatches = at::randn({1, 4, 12});
  unifiedModel->pending().imagePositionIds =
      at::tensor(std::vector<std::int64_t>{0, 0, 1, 0, 0, 1, 1, 1}).reshape({1, 4, 2});
  checkGenerated(greedyDecode(*unifiedModel, prompt(kImage, 4), 6), "unified image");
  unifiedModel->pending().audioFeatures = at::randn({1, 5, 6});
  checkGenerated(greedyDecode(*unifiedModel, prompt(kAudio, 5), 6), "unified audio");
  EXPECT_TRUE(unifiedModel->pending().empty());
}

}  // namespace
}  // namespace tessary::gemma4
