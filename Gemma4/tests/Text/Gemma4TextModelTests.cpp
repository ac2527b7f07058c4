#include <ATen/ops/allclose.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/ones.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/tensor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gemma4/Text/Gemma4TextModel.h"
#include "Gemma4/Text/RandomTextWeights.h"

namespace tessary::gemma4 {
namespace {

// Eight layers (sliding, sliding, full, ...), window 4, the last three sharing
// keys and values, per-layer inputs of 4, the real vocabulary.
Gemma4TextConfig tinyConfig() {
  Gemma4TextConfig c;
  c.modelType = "gemma4_text";
  c.hiddenSize = 32;
  c.numHiddenLayers = 8;
  c.intermediateSize = 64;
  c.numAttentionHeads = 2;
  c.headDim = 16;
  c.globalHeadDim = 32;
  c.numKeyValueHeads = 1;
  c.numKvSharedLayers = 3;
  c.hiddenSizePerLayerInput = 4;
  c.vocabSize = 262144;
  c.vocabSizePerLayerInput = 262144;
  c.slidingWindow = 4;
  c.slidingWindowPattern = 3;
  return c;
}

struct Variant {
  const char* name;
  bool moe;
  bool kEqV;
};

Gemma4TextConfig configFor(const Variant& v) {
  Gemma4TextConfig c = tinyConfig();
  if (v.moe) {
    c.enableMoeBlock = true;
    c.numExperts = 4;
    c.topKExperts = 2;
    c.moeIntermediateSize = 32;
  }
  if (v.kEqV) {
    c.attentionKEqV = true;
    c.numGlobalKeyValueHeads = 2;
  }
  return c;
}

at::Tensor tokens() {
  // Real ids from both ends of the vocabulary.
  return at::tensor(std::vector<std::int64_t>{2, 106, 1645, 262143, 9, 77, 258880, 3000, 5, 12, 262000},
                    at::kLong)
      .unsqueeze(0);
}

at::Tensor logitsOf(const Gemma4LanguageModel& lm, const at::Tensor& ids, CacheList* caches) {
  TextForwardInputs in;
  in.inputs = ids;
  in.cache = caches;
  return lm(in);
}

// Prompt of 3 tokens, then one token at a time, past the sliding window.
at::Tensor decodedStepByStep(const Gemma4LanguageModel& lm, const at::Tensor& ids, std::optional<float> kvBits) {
  CacheList caches = lm.makeCache(kvBits);
  std::vector<at::Tensor> steps{logitsOf(lm, ids.slice(1, 0, 3), &caches)};
  for (std::int64_t t = 3; t < ids.size(1); ++t) steps.push_back(logitsOf(lm, ids.slice(1, t, t + 1), &caches));
  return at::cat(steps, 1);
}

class TextModel : public testing::TestWithParam<Variant> {};

TEST_P(TextModel, CachedDecodeMatchesTheFullForwardAndQuantisedMatchesItsTwin) {
  const Gemma4TextConfig config = configFor(GetParam());
  const TensorMap quantised = randomTextWeights(config, {7, 4, 32});
  const TensorMap twin = dequantizedTwin(quantised, 32);
  const Gemma4LanguageModel q(config, WeightReader(quantised, 32).child("language_model"));
  const Gemma4LanguageModel d(config, WeightReader(twin, 32).child("language_model"));
  const at::Tensor ids = tokens();

  const at::Tensor full = logitsOf(d, ids, nullptr);
  ASSERT_EQ(full.sizes(), (std::vector<std::int64_t>{1, ids.size(1), 262144}));
  // The soft cap keeps every logit inside (-30, 30).
  EXPECT_LT(full.abs().max().item<float>(), 30.0f);

  EXPECT_TRUE(at::allclose(decodedStepByStep(d, ids, std::nullopt), full, 1e-4, 1e-4));
  // Without caches the shared layers take the keys and values recorded earlier in the same call.
  const LanguageForwardOutput collected = d.forwardWithIntermediates({ids});
  EXPECT_TRUE(at::allclose(collected.logits, full, 1e-5, 1e-5));
  ASSERT_EQ(collected.intermediates.size(), 8u);
  EXPECT_TRUE(at::allclose(collected.intermediates[7]->keys, collected.intermediates[4]->keys));

  // The packed kernels compute what the dequantised weights compute, up to float rounding.
  const at::Tensor packed = logitsOf(q, ids, nullptr);
  EXPECT_TRUE(at::allclose(packed, full, 1e-3, 1e-3)) << packed.sub(full).abs().max().item<float>();
  EXPECT_TRUE(at::allclose(decodedStepByStep(q, ids, std::nullopt), full, 1e-3, 1e-3));
}

INSTANTIATE_TEST_SUITE_P(Variants, TextModel,
                         testing::Values(Variant{"Dense", false, false}, Variant{"MixtureOfExperts", true, false},
                                         Variant{"KeysAsValues", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextModelParts, LayoutAttentionShapesAndLayerRules) {
  Gemma4TextConfig config = configFor({"", true, true});
  TensorMap weights = randomTextWeights(config, {3, std::nullopt, 64});
  // A layer scalar of 0.5 halves the whole layer output, residual included.
  const std::string scalarKey = "language_model.model.layers.1.layer_scalar";
  const Gemma4TextModel one(config, WeightReader(weights, 64).child("language_model").child("model"));
  weights[scalarKey] = weights[scalarKey].mul(0.5);
  const Gemma4TextModel half(config, WeightReader(weights, 64).child("language_model").child("model"));

  EXPECT_EQ(one.layerIdxToCacheIdx(), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 2, 4, 4}));
  EXPECT_EQ(one.firstFullCacheIdx(), 2);
  EXPECT_EQ(one.firstSlidingCacheIdx(), 0);

  const Gemma4Attention& sliding = one.layers()[0].selfAttention();
  const Gemma4Attention& full = one.layers()[2].selfAttention();
  EXPECT_EQ(sliding.headDim(), 16);
  EXPECT_EQ(sliding.numKVHeads(), 1);
  EXPECT_TRUE(sliding.hasValueProjection());
  EXPECT_EQ(full.headDim(), 32);
  EXPECT_EQ(full.numKVHeads(), 2);
  EXPECT_FALSE(full.hasValueProjection());
  EXPECT_TRUE(one.layers()[5].selfAttention().isKvSharedLayer());
  EXPECT_FALSE(one.layers()[4].selfAttention().isKvSharedLayer());

  const at::Tensor x = at::randn({1, 4, 32});
  const AttentionOutput a = one.layers()[1](x, AttentionMask::causal(), nullptr);
  const AttentionOutput b = half.layers()[1](x, AttentionMask::causal(), nullptr);
  EXPECT_TRUE(at::allclose(b.output, a.output.mul(0.5), 1e-5, 1e-6));

  // A shared layer over a cache the owner has advanced to 12 during a call of 4 rotates from 8.
  CacheList caches = makeCaches(config, std::nullopt);
  const Gemma4Attention& owner = one.layers()[2].selfAttention();
  owner(at::randn({1, 8, 32}), AttentionMask::causal(), caches[2].get());
  owner(x, AttentionMask::causal(), caches[2].get());
  EXPECT_EQ(caches[2]->offset(), 12);
  const AttentionOutput shared = one.layers()[5].selfAttention()(x, AttentionMask::causal(), caches[2].get());
  EXPECT_EQ(shared.offset, 8);
  EXPECT_EQ(shared.kv.first.size(2), 12);
  // Given keys and values without an offset: position 0, cache untouched.
  const AttentionOutput given =
      one.layers()[5].selfAttention()(x, AttentionMask::causal(), caches[2].get(), shared.kv);
  EXPECT_EQ(given.offset, 0);
  EXPECT_EQ(caches[2]->offset(), 12);
}

TEST(TextModelParts, RouterWeightsAndBidirectionalMask) {
  Gemma4TextConfig config = configFor({"", true, false});
  TensorMap weights = randomTextWeights(config, {5, std::nullopt, 64});
  weights["language_model.model.layers.0.router.per_expert_scale"] = at::ones({4});
  const Gemma4Router router(config, WeightReader(weights, 64).child("language_model.model.layers.0.router"));
  const auto [indices, routed] = router(at::randn({2, 5, 32}));
  EXPECT_EQ(indices.sizes(), (std::vector<std::int64_t>{2, 5, 2}));
  EXPECT_TRUE(at::allclose(routed.sum(-1), at::ones({2, 5}), 1e-5, 1e-6));
  EXPECT_TRUE(indices.ne(indices.flip(-1)).all().item<bool>());

  const at::Tensor vision = at::tensor(std::vector<std::uint8_t>{0, 1, 1, 0, 1}, at::kByte).to(at::kBool).unsqueeze(0);
  const at::Tensor ids = Gemma4BidirectionalMask::blockSequenceIds(vision);
  EXPECT_TRUE(ids.equal(at::tensor(std::vector<std::int32_t>{-1, 0, 0, -1, 1}, at::kInt).unsqueeze(0)));
  const at::Tensor overlay = Gemma4BidirectionalMask::overlay(ids);
  EXPECT_TRUE(overlay[0][1][2].item<bool>());
  EXPECT_TRUE(overlay[0][2][1].item<bool>());
  EXPECT_EQ(overlay[0][4].sum().item<std::int64_t>(), 1);
  EXPECT_EQ(overlay[0][0].sum().item<std::int64_t>(), 0);
}

}  // namespace
}  // namespace tessary::gemma4
