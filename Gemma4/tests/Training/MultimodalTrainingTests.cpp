#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/rand.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"
#include "Gemma4/Multimodal/RandomMultimodalWeights.h"
#include "Gemma4/Training/Adapters.h"
#include "Gemma4/Training/Gemma4LoRATrain.h"
#include "Gemma4/Training/MultimodalTraining.h"
#include "Gemma4/tests/Multimodal/TinyMultimodal.h"

namespace tessary::gemma4 {
namespace {

using testing_tiny::kAudio;
using testing_tiny::kImage;

std::vector<std::int32_t> prompt(std::int32_t placeholder, std::int32_t count) {
  std::vector<std::int32_t> ids{2, 106, 10, 11};
  ids.insert(ids.end(), static_cast<std::size_t>(count), placeholder);
  ids.insert(ids.end(), {12, 106, 13, 14});
  return ids;
}

std::vector<float> noise(std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = 0.3f * std::sin(0.05f * static_cast<float>(i * i % 977));
  return samples;
}

struct Tiny {
  explicit Tiny(bool audio = true) : config(testing_tiny::config(true, audio)) {
    runtime = std::make_shared<Gemma4MultimodalLLMModel>(config);
    const TensorMap weights = runtime->sanitize(randomMultimodalWeights(config, 17));
    runtime->loadWeights(weights, 64);
    TensorMap text;
    for (const auto& [key, tensor] : weights) {
      if (key.rfind("language_model.", 0) == 0) text.emplace(key, tensor);
    }
    model = std::make_unique<Gemma4MultimodalTrainableModel>(
        TrainableGemma4Model::load(config.textConfig, text, 64), runtime);
  }
  Gemma4Config config;
  std::shared_ptr<Gemma4MultimodalLLMModel> runtime;
  std::unique_ptr<Gemma4MultimodalTrainableModel> model;
};

at::Tensor idsOf(const std::vector<std::int32_t>& ids) {
  return at::tensor(std::vector<std::int64_t>(ids.begin(), ids.end()), at::kLong).unsqueeze(0);
}

TEST(MultimodalTraining, ThreeImagesInOrderAndTheRuntimesLogits) {
  Tiny tiny;
  at::manual_seed(8);
  MultimodalTokenizedSample sample{prompt(kImage, 12), 0, at::rand({3, 3, 16, 16})};
  stageMediaEmbeddings(*tiny.model, sample);
  ASSERT_TRUE(tiny.model->pendingImageEmbeddings);
  const at::Tensor staged = *tiny.model->pendingImageEmbeddings;
  ASSERT_EQ(staged.size(1), 12);
  EXPECT_FALSE(staged.requires_grad());
  for (std::int64_t image = 0; image < 3; ++image) {
    at::NoGradGuard noGrad;
    const at::Tensor expected =
        (*tiny.runtime->visionEmbedder())((*tiny.runtime->visionTower())(sample.pixelValues->narrow(0, image, 1)));
    EXPECT_TRUE(at::allclose(staged.narrow(1, 4 * image, 4), expected, 1e-5, 1e-5)) << image;
  }
  at::NoGradGuard noGrad;
  const at::Tensor logits = tiny.model->forward(idsOf(sample.tokens));
  EXPECT_FALSE(tiny.model->pendingImageEmbeddings.has_value());
  tiny.runtime->pending().pixelValues = *sample.pixelValues;
  EXPECT_TRUE(at::allclose(logits, (*tiny.runtime)(idsOf(sample.tokens), nullptr), 1e-4, 1e-4));
}

TEST(MultimodalTraining, AudioMasksAndModelsWithoutAnAudioTower) {
  Tiny tiny;
  tiny.runtime->setPendingAudio(noise(16000));  // 25 soft tokens
  MultimodalTokenizedSample sample{prompt(kAudio, 25), 0, std::nullopt, *tiny.runtime->pending().audioFeatures};
  stageMediaEmbeddings(*tiny.model, sample);
  EXPECT_FALSE(tiny.runtime->pending().audioFeatures.has_value());
  ASSERT_TRUE(tiny.model->pendingAudioEmbeddings);
  const at::Tensor unmasked = *tiny.model->pendingAudioEmbeddings;
  sample.audioMask = at::zeros({1, sample.audioFeatures->size(1)}, at::kBool);
  stageMediaEmbeddings(*tiny.model, sample);
  EXPECT_TRUE(at::equal(*tiny.model->pendingAudioEmbeddings, unmasked));

  Tiny deaf(false);
  stageMediaEmbeddings(*deaf.model, sample);
  EXPECT_FALSE(deaf.model->pendingAudioEmbeddings.has_value());
  EXPECT_FALSE(deaf.model->pendingImageEmbeddings.has_value());
}

TEST(MultimodalTraining, StepsTrainTheAdaptersAndNeverTheTowers) {
  Tiny tiny;
  at::manual_seed(0);
  convertToAdapters(tiny.model->languageModel(), {.numLayers = 2, .rank = 2, .scale = 1.0f});
  TensorMap before = trainableWeights(tiny.model->languageModel());
  for (auto& entry : before) entry.second = entry.second.clone();  // the parameters change in place
  const std::vector<MultimodalTokenizedSample> samples{
      {prompt(kImage, 8), 4, at::rand({2, 3, 16, 16})}, {{5, 6, 7, 8, 9}, 0}};
  AdamOptimizer optimizer = AdamOptimizer::adam(1e-2f);
  std::vector<float> validations;
  trainMultimodalLoRA(*tiny.model, samples, samples, optimizer, 4, 2, 2, 1, std::nullopt, false,
                      [&](const TrainingProgress& p) {
                        if (p.kind == TrainingProgress::Kind::validation) validations.push_back(p.loss);
                        return ProgressDisposition::more;
                      });
  EXPECT_EQ(optimizer.stepCount(), 4);
  ASSERT_EQ(validations.size(), 3u);  // steps 0, 1 and 3
  EXPECT_TRUE(std::isfinite(validations.back()) && validations.back() > 0);
  bool moved = false;
  for (const auto& [path, tensor] : trainableWeights(tiny.model->languageModel())) {
    moved = moved || !at::equal(tensor, before.at(path));
  }
  EXPECT_TRUE(moved);
  // The towers are the runtime's: nothing of theirs can take a gradient.
  EXPECT_EQ(tiny.model->languageModel().trainableParameters().size(), before.size());
  EXPECT_EQ(evaluateMultimodalLoss(*tiny.model, {}), 0.0f);
}

TEST(MultimodalTraining, TrainerRunLinesAndFiles) {
  Tiny tiny;
  const auto folder = std::filesystem::temp_directory_path() / ("tessary-mm-train-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  tiny.runtime->setPendingAudio(noise(16000));
  const std::vector<MultimodalTokenizedSample> samples{
      {prompt(kImage, 4), 0, at::rand({1, 3, 16, 16})},
      {prompt(kAudio, 25), 0, std::nullopt, *tiny.runtime->pending().audioFeatures},
      {{5, 6, 7}, 0}};
  const Gemma4LoRATrain::TrainingConfig config{Gemma4LoRATrain::FineTuneType::lora, 2, 1.0f, 1,
                                               Gemma4LoRADefaults::ModelFamily::e2b, 1e-3f, 99, 2, 1, 10, 10, folder,
                                               true, 1.0f, false};
  ::testing::internal::CaptureStdout();
  Gemma4LoRATrain::trainMultimodal(*tiny.model, samples, {}, config,
                                   [](const TrainingProgress&) { return ProgressDisposition::more; });
  const std::string printed = ::testing::internal::GetCapturedStdout();
  const auto [trainable, total] = Gemma4LoRATrain::parameterCounts(tiny.model->languageModel());
  char share[32];
  std::snprintf(share, sizeof share, "%.2f", 100.0 * static_cast<double>(trainable) / static_cast<double>(total));
  EXPECT_EQ(printed, "Modele converti en float32 pour stabilite numerique\nParametres trainables: " +
                         std::to_string(trainable) + " / " + std::to_string(total) + " (" + share +
                         "%)\nTrain multimodal: 3 samples (1 audio, 1 image)\nAdapter multimodal sauvegarde dans " +
                         folder.string() + "\n");
  EXPECT_TRUE(std::filesystem::exists(folder / "adapters.safetensors"));
  EXPECT_TRUE(std::filesystem::exists(folder / "adapter_config.json"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tessary::gemma4
