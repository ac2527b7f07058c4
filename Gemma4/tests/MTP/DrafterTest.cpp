#include <gtest/gtest.h>

#include <ATen/ops/allclose.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/zeros.h>

#include "Core/Base/TessaryError.h"
#include "Gemma4/MTP/Gemma4AssistantDraftModel.h"
#include "Gemma4/tests/MTP/TinyDrafter.h"

namespace tessary::gemma4 {
namespace {

Gemma4AssistantConfig drafterConfig(bool ordered, bool tied) { return testing::tinyDrafterConfig(ordered, tied); }

SharedKVMap sharedState(std::int64_t positions) {
  return {{"full_attention", {at::randn({1, 1, positions, 16}), at::randn({1, 1, positions, 16})}},
          {"sliding_attention", {at::randn({1, 1, positions, 16}), at::randn({1, 1, positions, 16})}}};
}

TEST(Gemma4DrafterSanitizer, Rules) {
  TensorMap in{{"lm_head.weight", at::zeros({1})},
               {"model.layers.0.self_attn.rope.inv.freqs", at::zeros({1})},
               {"model.layers.0.self_attn.rope.inv", at::zeros({1})},
               {"model.layers.0.freqs", at::zeros({1})},
               {"model.rotary_emb.anything", at::zeros({1})},
               {"masked_embedding.token_ordering", at::arange(4, at::kFloat)}};
  const auto tied = Gemma4DrafterSanitizer::sanitize(in, true);
  EXPECT_FALSE(tied.contains("lm_head.weight"));
  EXPECT_FALSE(tied.contains("model.layers.0.self_attn.rope.inv.freqs"));
  EXPECT_TRUE(tied.contains("model.layers.0.self_attn.rope.inv"));
  EXPECT_TRUE(tied.contains("model.layers.0.freqs"));
  EXPECT_FALSE(tied.contains("model.rotary_emb.anything"));
  EXPECT_EQ(tied.at("masked_embedding.token_ordering").scalar_type(), at::kInt);
  EXPECT_TRUE(at::equal(tied.at("masked_embedding.token_ordering").to(at::kFloat), at::arange(4, at::kFloat)));
  EXPECT_TRUE(Gemma4DrafterSanitizer::sanitize(in, false).contains("lm_head.weight"));
  EXPECT_TRUE(Gemma4DrafterSanitizer::sanitize({}, true).empty());
}

TEST(Gemma4AssistantDraftModel, MaskedHeadScoresOnlyTheChosenClusters) {
  const auto config = drafterConfig(true, true);
  Gemma4AssistantDraftModel drafter(config, Gemma4DrafterSanitizer::sanitize(randomDrafterWeights(config, 3), true));
  const auto x = at::randn({1, 3, 64});
  const auto state = sharedState(5);
  const auto [hidden, logits] = drafter(x, state, 5);
  EXPECT_EQ(hidden.sizes(), (std::vector<std::int64_t>{1, 3, 32}));
  EXPECT_EQ(logits.sizes(), (std::vector<std::int64_t>{1, 3, 64}));
  // 2 clusters of 8 tokens are scored; the other 48 share one value below them all.
  for (std::int64_t t = 0; t < 3; ++t) {
    const auto rowLogits = logits[0][t];
    const auto fill = rowLogits.min().item<float>();
    EXPECT_EQ(rowLogits.eq(fill).sum().item<std::int64_t>(), 48);
    EXPECT_GT(rowLogits.max().item<float>(), fill);
  }
  drafter.useFullLMHead = true;
  const auto full = drafter(x, state, 5).second;
  EXPECT_EQ(full.eq(full.min()).sum().item<std::int64_t>(), 1);
  const auto train = drafter.trainForward(x, state, 5, AttentionMask::none()).second;
  EXPECT_TRUE(at::allclose(train, full));
}

TEST(Gemma4AssistantDraftModel, BlocksAndPreconditions) {
  const auto config = drafterConfig(false, false);
  Gemma4AssistantDraftModel drafter(config, randomDrafterWeights(config, 4));
  EXPECT_FALSE(drafter.maskedEmbedding().has_value());
  ASSERT_TRUE(drafter.lmHead().has_value());
  try {
    drafter.draftBlock(3, at::randn({1, 1, 32}), 4, greedySampler);
    FAIL();
  } catch (const TessaryError& e) {
    EXPECT_NE(std::string(e.what()).find("setSharedKV(...) doit etre appele avant draftBlock(...)"), std::string::npos);
  }
  try {
    drafter(at::randn({1, 1, 64}), {{"full_attention", sharedState(2).at("full_attention")}}, 0);
    FAIL();
  } catch (const TessaryError& e) {
    EXPECT_NE(std::string(e.what()).find("sharedKVStates manque pour layer_type=sliding_attention"), std::string::npos);
  }
}

}  // namespace
}  // namespace tessary::gemma4
