#include <ATen/ops/equal.h>
#include <ATen/ops/tensor.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Gemma4/Training/Gemma4LoRADefaults.h"
#include "Gemma4/Training/Gemma4LoRAError.h"
#include "Gemma4/Training/TrainingBatches.h"

namespace tessary::gemma4 {
namespace {

using Family = Gemma4LoRADefaults::ModelFamily;

TEST(LoRADefaults, FamiliesOfIdsRawValuesAndConfigurations) {
  const std::vector<std::pair<std::string, Family>> ids{
      {"mlx-community/Gemma-4-E4B-it-4bit", Family::e4b}, {"google/gemma-4-26B-A4B-it", Family::a4b},
      {"gemma-4-31B-it", Family::dense31b},             {"x-e2b-31b", Family::e2b},
      {"x-26b-31b", Family::a4b},                        {"", Family::e2b},
      {"some-model", Family::e2b},                       {"GEMMA-A4B", Family::a4b}};
  for (const auto& [id, family] : ids) EXPECT_EQ(Gemma4LoRADefaults::from(id), family) << id;

  EXPECT_EQ(Gemma4LoRADefaults::family("dense31b"), Family::dense31b);
  EXPECT_EQ(Gemma4LoRADefaults::family("E2B"), std::nullopt);
  EXPECT_EQ(Gemma4LoRADefaults::family("31b"), std::nullopt);
  std::vector<std::string> names;
  for (Family f : Gemma4LoRADefaults::allCases) {
    names.push_back(Gemma4LoRADefaults::rawValue(f) + ":" + std::to_string(Gemma4LoRADefaults::totalLayers(f)) +
                    "/" + std::to_string(Gemma4LoRADefaults::defaultNumLayers(f)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"e2b:35/8", "e4b:42/12", "dense31b:50/16", "a4b:34/10"}));

  const AdapterConfiguration dora = Gemma4LoRADefaults::configuration(Family::a4b, 16, 10.0f, std::nullopt,
                                                                      std::nullopt, true);
  EXPECT_EQ(dora.numLayers, 10);
  EXPECT_EQ(dora.fineTuneType, AdapterType::dora);
  EXPECT_EQ(dora.rank, 16);
  EXPECT_EQ(Gemma4LoRADefaults::configuration(Family::a4b, 8, 1.0f, 0, std::nullopt, false).numLayers, 0);
}

TEST(LoRAError, Descriptions) {
  EXPECT_STREQ(Gemma4LoRAError::trainingFailed("boom").what(), "Echec de l'entrainement: boom");
  EXPECT_EQ(Gemma4LoRAError::adapterNotFound("/tmp/my adapters/ü").errorDescription(),
            "Adapter introuvable a /tmp/my%20adapters/%C3%BC");
  EXPECT_EQ(Gemma4LoRAError::incompatibleModel().errorDescription(),
            "Le modele n'est pas compatible avec LoRA (doit conformer a LanguageModel + LoRAModel)");
}

TokenizedSample sampleOf(std::size_t count, std::int32_t offset = 0, std::int32_t first = 1) {
  TokenizedSample s;
  for (std::size_t i = 0; i < count; ++i) s.tokens.push_back(first + static_cast<std::int32_t>(i));
  s.promptOffset = offset;
  return s;
}

TEST(TrainingBatches, LengthSortedFixedBatchesInAnyOrder) {
  const std::vector<TokenizedSample> samples{sampleOf(9), sampleOf(3), sampleOf(7), sampleOf(3), sampleOf(5)};
  TrainingBatchIterator train(samples, 2, true);
  EXPECT_EQ(train.batchIndices(), (std::vector<std::vector<std::int64_t>>{{1, 3}, {4, 2}, {0}}));
  // Two passes: every batch once per pass, whatever the order.
  for (int pass = 0; pass < 2; ++pass) {
    std::multiset<std::int64_t> widths;
    for (int i = 0; i < 3; ++i) widths.insert(train.next()->tokens.size(1));
    EXPECT_EQ(widths, (std::multiset<std::int64_t>{3, 7, 9}));
  }
  EXPECT_EQ(TrainingBatchIterator(std::vector<TokenizedSample>(3, sampleOf(4)), 8, true).batchIndices().size(), 1u);

  TrainingBatchIterator eval({sampleOf(6, 2, 10), sampleOf(4, 1, 20)}, 2, false);
  const auto batch = eval.next();
  ASSERT_TRUE(batch);
  EXPECT_TRUE(at::equal(batch->tokens, at::tensor(std::vector<std::int32_t>{20, 21, 22, 23, 0, 0,  //
                                                                            10, 11, 12, 13, 14, 15},
                                                  at::kInt)
                                           .reshape({2, 6})));
  EXPECT_TRUE(at::equal(batch->spans, at::tensor(std::vector<std::int32_t>{1, 4, 2, 6}, at::kInt).reshape({2, 2})));
  EXPECT_FALSE(eval.next());
  EXPECT_FALSE(TrainingBatchIterator({}, 4, false).next());
}

TEST(TrainingBatches, PromptOffsets) {
  EXPECT_EQ(promptOffsetOf({2, 105, 4368, 108, 7, 8}), 4);
  EXPECT_EQ(promptOffsetOf({105, 4368, 1, 2, 105, 4368, 9, 9, 9}), 7);
  EXPECT_EQ(promptOffsetOf({2, 105, 7, 4368}), 0);
  EXPECT_EQ(promptOffsetOf({2, 3, 105, 4368}), 5);  // past the end: nothing counts
}

}  // namespace
}  // namespace tessary::gemma4
