#include <gtest/gtest.h>

#include <cmath>

#include "Gemma4/Catalogue/Gemma4Model.h"

namespace tessary::gemma4 {
namespace {

using namespace catalogue;
using M = Gemma4Model;

TEST(Gemma4ModelCatalogue, RecommendationsFollowTheMemoryRuleSmallestFirst) {
  struct Case {
    int ram;
    std::vector<M> expected;
  };
  const std::vector<Case> cases{
      {4, {}},
      {5, {M::e2b4bit}},
      {16, {M::e2b4bit, M::e2b6bit, M::e4b4bit, M::e2b8bit, M::e4b6bit, M::b12b4bit, M::e4b8bit, M::b12b6bit,
            M::e2bBf16}},
  };
  for (const auto& c : cases) EXPECT_EQ(recommended(c.ram), c.expected) << c.ram;

  const auto all = recommended(82);
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all.front(), M::e2b4bit);
  EXPECT_EQ(all.back(), M::b31bBf16);
}

TEST(Gemma4ModelCatalogue, RecommendedMemoryIsTheSizeTimesOnePointThreeRoundedUp) {
  for (auto model : allModels())
    EXPECT_EQ(recommendedRAMGB(model), static_cast<int>(std::ceil(estimatedSizeGB(model) * 1.3f - 1e-4f)))
        << rawValue(model);
}

TEST(Gemma4ModelCatalogue, RawValuesMatchExactly) {
  EXPECT_EQ(modelFromRawValue("mlx-community/gemma-4-12B-it-4bit"), M::b12b4bit);
  EXPECT_EQ(modelFromRawValue("mlx-community/gemma-4-12b-it-4bit"), std::nullopt);
  for (auto model : allModels()) EXPECT_EQ(modelFromRawValue(rawValue(model)), model);
  EXPECT_EQ(familyFromRawValue("a4b"), Gemma4ModelFamily::a4b);
  EXPECT_EQ(familyFromRawValue("A4B"), std::nullopt);
}

TEST(Gemma4ModelCatalogue, FamilyAndQuantizationAttributes) {
  EXPECT_EQ(displayName(M::e2b4bit), "Gemma 4 E2B (4-bit)");
  EXPECT_EQ(displayName(M::a4bBf16), "Gemma 4 26B-A4B (BF16)");
  EXPECT_EQ(displayName(M::b12b8bit), "Gemma 4 12B Unified (8-bit)");
  EXPECT_EQ(quantization(M::e2bBf16), "bf16");
  EXPECT_TRUE(isMoE(M::a4b4bit));
  EXPECT_EQ(effectiveParameters(M::a4b4bit), "3.8B");
  EXPECT_EQ(parameterCount(M::a4b4bit), "25.8B");
  for (auto model : allModels()) {
    EXPECT_EQ(isMoE(model), family(model) == Gemma4ModelFamily::a4b);
    const bool big = family(model) == Gemma4ModelFamily::b31b || family(model) == Gemma4ModelFamily::a4b;
    EXPECT_EQ(supportsAudio(model), !big);
    EXPECT_EQ(capabilities(model).rawValue,
              big ? Gemma4ModelCapabilities::imageTextToText : Gemma4ModelCapabilities::anyToAny);
  }
}

TEST(Gemma4ModelCatalogue, SystemMemoryIsWholeGibibytes) {
  EXPECT_EQ(ramGBFromBytes(17179869184ull), 16);
  EXPECT_EQ(ramGBFromBytes(17179869183ull), 15);
  EXPECT_GT(systemRAMGB(), 0);
}

}  // namespace
}  // namespace tessary::gemma4
