#include <ATen/Context.h>
#include <ATen/TensorOperators.h>
#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/rand.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>
#include <ATen/ops/zeros_like.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"
#include "Gemma4/Multimodal/Gemma4MultimodalModel.h"
#include "Gemma4/Multimodal/RandomMultimodalWeights.h"
#include "TinyMultimodal.h"

namespace tessary::gemma4 {
namespace {

using namespace testing_tiny;

std::vector<float> noise(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> normal(0, 0.1f);
  std::vector<float> samples(count);
  for (float& s : samples) s = normal(rng);
  return samples;
}

at::Tensor idsOf(const std::vector<std::int64_t>& ids) {
  return at::tensor(ids, at::kLong).unsqueeze(0);
}

// Text, then `count` copies of `placeholder`, then text.
std::vector<std::int64_t> prompt(std::int64_t placeholder, std::int64_t count) {
  std::vector<std::int64_t> ids{2, 106, 10, 11};
  ids.insert(ids.end(), static_cast<std::size_t>(count), placeholder);
  ids.insert(ids.end(), {12, 106, 13});
  return ids;
}

class TinyMultimodalModel : public testing::Test {
 protected:
  void load(Gemma4MultimodalLLMModel& m, const Gemma4Config& c) {
    m.loadWeights(m.sanitize(randomMultimodalWeights(c, 17)), 64);
  }
  void SetUp() override { load(model, config); }

  // The scaled token embeddings of `ids` and the rows at one placeholder id.
  at::Tensor plainEmbeddings(const at::Tensor& ids) const {
    return model.languageModel().model().embedTokens()(ids).mul(std::sqrt(32.0f));
  }

  Gemma4Config config = testing_tiny::config();
  Gemma4MultimodalLLMModel model{config};
};

TEST_F(TinyMultimodalModel, WithoutPendingInputItIsTheLanguageModel) {
  const at::Tensor ids = idsOf(prompt(kAudio, 3));
  TextForwardInputs in;
  in.inputs = ids;
  EXPECT_TRUE(at::equal(model(ids, nullptr), model.languageModel()(in)));
  EXPECT_FALSE(model.embedWithPendingInputs(ids).has_value());
  EXPECT_EQ(model.kvHeads(), (std::vector<std::int64_t>{1, 1}));
  // Ordinary caches even when quantised ones are asked for.
  GenerateParameters quantised;
  quantised.kvBits = 4;
  EXPECT_EQ(model.newCache(quantised).size(), 2u);
}

TEST_F(TinyMultimodalModel, ImageSoftTokensLandInOrderAtTheImagePlaceholders) {
  at::manual_seed(6);
  const at::Tensor images = at::rand({2, 3, 16, 16});
  const at::Tensor ids = idsOf(prompt(kImage, 8));  // two images of 4 soft tokens
  model.pending().pixelValues = images;
  const auto embedded = model.embedWithPendingInputs(ids);
  ASSERT_TRUE(embedded.has_value());
  EXPECT_FALSE(model.pending().pixelValues.has_value());

  const at::Tensor e = embedded->embeddings;
  const at::Tensor plain = plainEmbeddings(ids);
  for (std::int64_t image = 0; image < 2; ++image) {
    const at::Tensor expected = (*model.visionEmbedder())((*model.visionTower())(images.narrow(0, image, 1)));
    EXPECT_TRUE(at::allclose(e.narrow(1, 4 + 4 * image, 4), expected, 1e-5, 1e-5)) << image;
  }
  // Text positions keep their scaled embeddings.
  EXPECT_TRUE(at::allclose(e.narrow(1, 0, 4), plain.narrow(1, 0, 4)));
  EXPECT_TRUE(at::allclose(e.narrow(1, 12, 3), plain.narrow(1, 12, 3)));
  // Per-layer inputs read placeholders as token 0.
  const at::Tensor cleaned = at::where(ids.eq(kImage), at::zeros_like(ids), ids);
  EXPECT_TRUE(
      at::allclose(*embedded->perLayerInputs, model.languageModel().model().lookUpPerLayerInputs(cleaned)));

  // Ready image embeddings skip the tower and leave the pixels alone.
  const at::Tensor ready = at::randn({1, 4, 32});
  model.pending().imageEmbeddings = ready;
  model.pending().pixelValues = images.narrow(0, 0, 1);
  const at::Tensor readyPlaced = model.embedWithPendingInputs(idsOf(prompt(kImage, 4)))->embeddings;
  EXPECT_TRUE(at::allclose(readyPlaced.narrow(1, 4, 4), ready));
  EXPECT_FALSE(model.pending().imageEmbeddings.has_value());
  EXPECT_TRUE(model.pending().pixelValues.has_value());
}

TEST_F(TinyMultimodalModel, VideoFramesKeepTheirLeadingSoftTokens) {
  at::manual_seed(8);
  const at::Tensor frames = at::rand({3, 3, 16, 16});
  model.pending().videoFrames = frames;
  model.pending().videoSoftTokensPerFrame = 2;
  const at::Tensor e = model.embedWithPendingInputs(idsOf(prompt(kVideo, 6)))->embeddings;
  model.pending().pixelValues = frames.narrow(0, 2, 1);
  const at::Tensor asImage = model.embedWithPendingInputs(idsOf(prompt(kImage, 4)))->embeddings;
  EXPECT_TRUE(at::allclose(e.narrow(1, 8, 2), asImage.narrow(1, 4, 2), 1e-5, 1e-5));
  EXPECT_FALSE(model.pending().videoFrames || model.pending().videoSoftTokensPerFrame);
  // Unset, a frame keeps 70 tokens, more than this tower makes.
  model.pending().videoFrames = frames;
  EXPECT_THROW(model.embedWithPendingInputs(idsOf(prompt(kVideo, 12))), TessaryError);
}

TEST_F(TinyMultimodalModel, AudioSoftTokensFollowThePlaceholdersAndAreConsumedOnce) {
  const std::vector<float> second = noise(16000, 1);
  const AudioInputReport report = model.setPendingAudio(second);
  EXPECT_EQ(report.numTokens, 25);
  EXPECT_EQ(report.keptSamples, 16000);
  EXPECT_EQ(report.droppedSamples, 0);
  EXPECT_FALSE(report.truncated());
  const at::Tensor features = *model.pending().audioFeatures;

  const at::Tensor ids = idsOf(prompt(kAudio, 25));
  const at::Tensor logits = model(ids, nullptr);
  EXPECT_FALSE(model.pending().audioFeatures || model.pending().audioMask);
  // The second call over the same ids takes the plain path.
  EXPECT_FALSE(at::allclose(model(ids, nullptr), logits, 1e-4, 1e-4));

  // An unset mask reads as all false; ready embeddings of the same soft tokens give the same logits.
  model.pending().audioFeatures = features;
  const at::Tensor placed = model.embedWithPendingInputs(ids)->embeddings.narrow(1, 4, 25);
  const at::Tensor encodings =
      model.audioTower()->operator()(features, at::zeros({1, features.size(1)}, at::kBool)).first;
  EXPECT_TRUE(at::allclose(placed, (*model.audioEmbedder())(encodings), 1e-5, 1e-5));
  model.pending().audioEmbeddings = placed;
  EXPECT_TRUE(at::allclose(model(ids, nullptr), logits, 1e-4, 1e-4));

  // More soft tokens than placeholders: the leading ones are used.
  model.pending().audioFeatures = features;
  const at::Tensor fewer = model.embedWithPendingInputs(idsOf(prompt(kAudio, 20)))->embeddings;
  EXPECT_TRUE(at::allclose(fewer.narrow(1, 4, 20), placed.narrow(1, 0, 20), 1e-5, 1e-5));
}

TEST_F(TinyMultimodalModel, MismatchedOrUnmergeableInputsAreRefusedAndKept) {
  model.setPendingAudio(noise(16000, 2));  // 25 soft tokens
  // Fewer soft tokens than placeholders would repeat them; no placeholders would drop them.
  for (std::int64_t count : {30, 0}) {
    EXPECT_THROW(model(idsOf(prompt(kAudio, count)), nullptr), TessaryError) << count;
    EXPECT_TRUE(model.pending().audioFeatures.has_value());
  }
  // A refused image leaves the audio of the same call pending too.
  model.pending().pixelValues = at::rand({1, 3, 16, 16});
  std::vector<std::int64_t> both = prompt(kAudio, 25);
  both.insert(both.end(), 3, kImage);  // 3 placeholders for 4 soft tokens
  EXPECT_THROW(model(idsOf(both), nullptr), TessaryError);
  EXPECT_TRUE(model.pending().audioFeatures && model.pending().pixelValues);
  both.push_back(kImage);
  EXPECT_NO_THROW(model(idsOf(both), nullptr));
  EXPECT_TRUE(model.pending().empty());

  model.pending().pixelValues = at::rand({0, 3, 16, 16});
  EXPECT_THROW(model(idsOf(prompt(kImage, 4)), nullptr), TessaryError);
  model.pending().pixelValues.reset();

  // A checkpoint without an audio tower cannot hear the audio: an error, not a silent text-only answer.
  const Gemma4Config textAndVision = testing_tiny::config(true, false);
  Gemma4MultimodalLLMModel deaf(textAndVision);
  load(deaf, textAndVision);
  EXPECT_EQ(deaf.audioTower(), nullptr);
  deaf.setPendingAudio(noise(16000, 3));
  EXPECT_THROW(deaf(idsOf(prompt(kAudio, 25)), nullptr), TessaryError);
  EXPECT_TRUE(deaf.pending().audioFeatures.has_value());
}

TEST_F(TinyMultimodalModel, TheVisionOnlyWrapperPlacesAWholeBatchLikeThePendingPath) {
  // The same weights without the audio part.
  TensorMap weights = model.sanitize(randomMultimodalWeights(config, 17));
  std::erase_if(weights, [](const auto& entry) { return entry.first.find("audio") != std::string::npos; });
  const Gemma4MultimodalModel wrapper =
      Gemma4MultimodalModel::load(testing_tiny::config(true, false), weights, 64);
  at::manual_seed(13);
  const at::Tensor images = at::rand({2, 3, 16, 16});
  const at::Tensor ids = idsOf(prompt(kImage, 8));
  model.pending().pixelValues = images;
  const at::Tensor logits = model(ids, nullptr);
  EXPECT_TRUE(at::allclose(wrapper(ids, images, nullptr), logits, 1e-4, 1e-4));
  EXPECT_THROW(wrapper(idsOf(prompt(kImage, 7)), images, nullptr), TessaryError);
  // Audio arguments are accepted and not used.
  const EmbeddedInputs withAudio =
      wrapper.getInputEmbeddings(ids, images, at::zeros({1, 8, 128}), std::nullopt);
  EXPECT_TRUE(at::equal(withAudio.embeddings, wrapper.getInputEmbeddings(ids, images).embeddings));
  weights["stray.weight"] = at::zeros({2});
  EXPECT_THROW(Gemma4MultimodalModel::load(testing_tiny::config(true, false), weights, 64), TessaryError);
}

TEST(MultimodalAudioInput, TheThirtySecondCutIsReportedAndPlaceholdersExpand) {
  struct Case {
    std::size_t samples;
    std::int64_t tokens, kept, dropped;
  };
  const std::vector<Case> cases = {
      {1600, 2, 1600, 0}, {480000, 750, 480000, 0}, {496000, 750, 480000, 16000},  // 31 seconds
  };
  for (const Case& c : cases) {
    const AudioInput input = makeAudioInput(noise(c.samples, 4));
    EXPECT_EQ(input.report.numTokens, c.tokens) << c.samples;
    EXPECT_EQ(input.report.keptSamples, c.kept) << c.samples;
    EXPECT_EQ(input.report.droppedSamples, c.dropped) << c.samples;
    EXPECT_EQ(input.report.truncated(), c.dropped > 0) << c.samples;
  }
  EXPECT_EQ(expandAudioPlaceholders({2, kAudio, 7}, 3, kAudio, kBoa, kEoa),
            (std::vector<std::int64_t>{2, kBoa, kAudio, kAudio, kAudio, kEoa, 7}));
}

TEST(MultimodalWeights, SanitizingKeepsTheTowersTheConfigurationNames) {
  const Gemma4Config textOnly = testing_tiny::config(false, false);
  const Gemma4MultimodalLLMModel model(textOnly);
  const TensorMap in = {
      {"model.vision_tower.encoder.layers.0.mlp.up_proj.output_max", at::zeros({})},
      {"model.audio_tower.layers.0.post.input_max", at::zeros({})},
      {"model.embed_vision.embedding_projection.weight", at::zeros({2, 2})},
  };
  const TensorMap out = model.sanitize(in);
  // Vision is always on, and a vision bound in the checkpoint turns clipping on; no audio part drops audio.
  EXPECT_EQ(out.count("vision_tower.encoder.layers.0.mlp.up_proj.output_max"), 1u);
  EXPECT_EQ(out.count("embed_vision.embedding_projection.weight"), 1u);
  EXPECT_EQ(out.size(), 2u);
}

}  // namespace
}  // namespace tessary::gemma4
