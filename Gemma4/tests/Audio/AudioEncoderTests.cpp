#include <ATen/Context.h>
#include <ATen/TensorOperators.h>
#include <ATen/ops/allclose.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/isfinite.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Audio/AudioEncoder.h"
#include "Gemma4/Audio/AudioProcessor.h"
#include "Gemma4/Audio/RandomAudioWeights.h"

namespace tessary::gemma4 {
namespace {

Gemma4AudioConfig tinyConfig() {
  Gemma4AudioConfig c;
  c.hiddenSize = 16;
  c.numAttentionHeads = 2;
  c.numHiddenLayers = 2;
  c.subsamplingConvChannels = {8, 4};
  c.convKernelSize = 3;
  c.attentionChunkSize = 4;
  c.attentionContextLeft = 5;
  c.attentionContextRight = 0;
  c.attentionLogitCap = 5.0f;
  c.outputProjDims = 12;
  c.rmsNormEps = 1e-5f;
  return c;
}

class TinyEncoder : public testing::Test {
 protected:
  Gemma4AudioConfig config = tinyConfig();
  TensorMap weights = randomAudioWeights(config, {.seed = 21, .clipBound = 4.0f});
  WeightReader reader{weights, 64};
  AudioEncoder encoder{config, reader.child("audio_tower")};
};

TEST_F(TinyEncoder, EveryWeightIsReadAndTokenCountsMatchTheProcessor) {
  EXPECT_TRUE(reader.unusedKeys().empty());
  EXPECT_EQ(encoder.outputWidth(), 12);

  std::mt19937 rng(1);
  std::normal_distribution<float> normal(0, 0.1f);
  std::vector<float> samples(16000);
  for (float& s : samples) s = normal(rng);
  const AudioFeatures features = Gemma4AudioProcessor::processSamples(samples, 30);
  const auto [encodings, mask] = encoder(features.features, features.mask);
  ASSERT_EQ(encodings.sizes(), (std::vector<std::int64_t>{1, features.numTokens, 12}));
  EXPECT_EQ(features.numTokens, 25);
  EXPECT_EQ(mask.sizes(), (std::vector<std::int64_t>{1, 25}));
  EXPECT_FALSE(mask.any().item<bool>());
  EXPECT_TRUE(at::isfinite(encodings).all().item<bool>());

  // The same input gives bit-identical output, from this encoder or a second one.
  const AudioEncoder twin(config, WeightReader(weights, 64).child("audio_tower"));
  EXPECT_TRUE(at::equal(twin(features.features, features.mask).first, encodings));

  for (std::int64_t frames : {1, 2, 7, 30}) {
    const auto [e, m] = encoder(at::randn({1, frames, 128}), at::zeros({1, frames}, at::kBool));
    EXPECT_EQ(e.size(1), Gemma4AudioProcessor::numTokens(frames)) << frames;
    EXPECT_EQ(subsampledLength(subsampledLength(frames)), e.size(1));
  }
}

TEST_F(TinyEncoder, PaddingFramesAreInvisibleAndEncodeToZero) {
  at::manual_seed(4);
  const at::Tensor real = at::randn({1, 24, 128});
  const at::Tensor garbage = at::randn({1, 16, 128}).mul(50);
  const at::Tensor padded = at::cat({real, garbage}, 1);
  at::Tensor mask = at::zeros({1, 40}, at::kBool);
  mask.narrow(1, 24, 16).fill_(true);

  const auto [alone, aloneMask] = encoder(real, at::zeros({1, 24}, at::kBool));
  const auto [withPadding, paddingMask] = encoder(at::cat({padded, padded}, 0), at::cat({mask, mask}, 0));
  ASSERT_EQ(alone.size(1), 6);
  ASSERT_EQ(withPadding.sizes(), (std::vector<std::int64_t>{2, 10, 12}));
  // The mask keeps every other frame twice: 24 real frames of 40 -> 6 of 10.
  EXPECT_FALSE(paddingMask.narrow(1, 0, 6).any().item<bool>());
  EXPECT_TRUE(paddingMask.narrow(1, 6, 4).all().item<bool>());
  EXPECT_TRUE(at::allclose(withPadding[0].narrow(0, 0, 6), alone[0], 1e-4, 1e-4));
  EXPECT_TRUE(at::equal(withPadding[1].narrow(0, 6, 4), at::zeros({4, 12})));
}

TEST_F(TinyEncoder, LaterFramesNeverReachEarlierEncodings) {
  // Without right context only the front end looks one frame ahead, so
  // changing frames from 20 on leaves encodings 0..3 (input frames up to 16) alone.
  at::manual_seed(8);
  const at::Tensor x = at::randn({1, 40, 128});
  at::Tensor changed = x.clone();
  changed.narrow(1, 20, 20).normal_();
  const at::Tensor none = at::zeros({1, 40}, at::kBool);
  const at::Tensor a = encoder(x, none).first;
  const at::Tensor b = encoder(changed, none).first;
  EXPECT_TRUE(at::allclose(a.narrow(1, 0, 4), b.narrow(1, 0, 4), 1e-5, 1e-5));
  EXPECT_FALSE(at::allclose(a.narrow(1, 6, 4), b.narrow(1, 6, 4), 1e-3, 1e-3));
}

TEST(AudioEncoder, LayoutsOptionalProjectionAndRefusals) {
  Gemma4AudioConfig config = tinyConfig();
  TensorMap weights = randomAudioWeights(config, {.seed = 2});
  const at::Tensor x = at::randn({1, 9, 128});
  const at::Tensor none = at::zeros({1, 9}, at::kBool);
  const at::Tensor reference =
      AudioEncoder(config, WeightReader(weights, 64).child("audio_tower"))(x, none).first;

  // Channels-first convolutions and [hidden, 1, kernel] depthwise weights read the same.
  TensorMap channelsFirst = weights;
  for (auto& [key, value] : channelsFirst) {
    if (key.ends_with(".conv.weight")) value = value.permute({0, 3, 1, 2}).contiguous();
    if (key.ends_with("depthwise_conv1d.weight")) value = value.permute({0, 2, 1}).contiguous();
  }
  EXPECT_TRUE(
      at::allclose(AudioEncoder(config, WeightReader(channelsFirst, 64).child("audio_tower"))(x, none).first,
                   reference, 1e-6, 1e-6));

  // No output projection: the encodings keep the tower width.
  Gemma4AudioConfig plain = config;
  plain.outputProjDims = std::nullopt;
  const TensorMap plainWeights = randomAudioWeights(plain, {.seed = 2});
  const AudioEncoder plainEncoder(plain, WeightReader(plainWeights, 64).child("audio_tower"));
  EXPECT_EQ(plainEncoder(x, none).first.size(2), 16);

  TensorMap missing = weights;
  missing.erase("audio_tower.layers.1.self_attn.relative_k_proj.weight");
  try {
    AudioEncoder(config, WeightReader(missing, 64).child("audio_tower"));
    ADD_FAILURE() << "a missing weight was accepted";
  } catch (const TessaryError& e) {
    EXPECT_EQ(e.kind(), TessaryError::Case::notFound);
    EXPECT_NE(e.message().find("audio_tower.layers.1.self_attn.relative_k_proj.weight"), std::string::npos);
  }
  Gemma4AudioConfig threeConvs = config;
  threeConvs.subsamplingConvChannels = {8, 4, 4};
  EXPECT_THROW(AudioEncoder(threeConvs, WeightReader(weights, 64).child("audio_tower")), TessaryError);
  const AudioEncoder encoder(config, WeightReader(weights, 64).child("audio_tower"));
  EXPECT_THROW(encoder(at::randn({1, 9, 80}), none), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
