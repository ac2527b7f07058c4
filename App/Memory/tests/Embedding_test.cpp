#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "App/Memory/ContextualEmbedder.h"
#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/Fusion.h"
#include "App/Memory/HashedNgramEmbedder.h"

namespace tessary::memory {
namespace {

TEST(HashedNgramEmbedder, UnitVectorsThatDependOnlyOnTheNormalisedText) {
  EXPECT_FALSE(hashedNgramEmbedding(" \t\n"));
  const auto a = hashedNgramEmbedding("  Budget review for Lisbon ");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), kClassicDimensions);
  double norm = 0;
  for (float v : *a) norm += double(v) * v;
  EXPECT_NEAR(norm, 1.0, 1e-6);
  EXPECT_EQ(*a, *hashedNgramEmbedding("budget REVIEW for lisbon"));
  // NFC: a decomposed é embeds like the composed one.
  EXPECT_EQ(*hashedNgramEmbedding("re\u0301union"), *hashedNgramEmbedding("r\u00e9union"));
  EXPECT_TRUE(hashedNgramEmbedding("?!"));
}

TEST(HashedNgramEmbedder, RelatedTextsAreCloserThanUnrelatedOnes) {
  const auto q = *hashedNgramEmbedding("budget for the Lisbon offsite");
  const auto near = *hashedNgramEmbedding("We agreed the Lisbon offsite budget is 40k");
  const auto far = *hashedNgramEmbedding("The printer on floor two jams again");
  EXPECT_GT(cosine(q, near), cosine(q, far) + 0.2);
}

TEST(HashedNgramEmbedder, GoldenVector) {
  // Stored vectors must stay comparable with later queries: the hash and the
  // features may never change silently.
  const auto v = *hashedNgramEmbedding("Tessary");
  std::vector<std::pair<std::size_t, float>> nonZero;
  for (std::size_t k = 0; k < v.size(); ++k)
    if (v[k] != 0) nonZero.emplace_back(k, v[k]);
  ASSERT_EQ(nonZero.size(), 17u);
  EXPECT_EQ(nonZero.front().first, 46u);
  EXPECT_NEAR(nonZero.front().second, 0.188982233f, 1e-6);
}

// A tiny random encoder: one fixed pseudo-random vector per word.
class TinyEncoder final : public ContextualModel {
 public:
  std::size_t dimension() const override { return 4; }
  std::vector<std::vector<double>> tokenVectors(std::string_view text) override {
    if (text == "no tokens") return {};
    if (text == "fails") throw std::runtime_error("bad input");
    return {{1, 3, 0, 0}, {3, 5, 0, 0}};
  }
};

TEST(ContextualEmbedder, LabelsFollowTheEncodersState) {
  int loads = 0;
  ContextualEmbedder embedder([&] {
    ++loads;
    return std::make_unique<TinyEncoder>();
  });
  EXPECT_EQ(embedder.embed("hello")->space, EmbeddingSpace::classicUnknown);
  EXPECT_FALSE(embedder.embed("   "));
  embedder.loadModel();
  embedder.loadModel();
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(embedder.usingContextual());
  const auto contextual = embedder.embed(" two tokens ");
  EXPECT_EQ(contextual->space, EmbeddingSpace::contextual);
  EXPECT_EQ(contextual->vector, (std::vector<float>{2, 4, 0, 0}));  // mean, not normalised
  EXPECT_EQ(embedder.embed("no tokens")->space, EmbeddingSpace::classicFallback);
  EXPECT_EQ(embedder.embed("fails")->space, EmbeddingSpace::classicFallback);

  // Eviction starts a new cycle.
  embedder.unload();
  EXPECT_FALSE(embedder.attemptedLoad());
  EXPECT_EQ(embedder.embed("hello")->space, EmbeddingSpace::classicUnknown);
  embedder.loadModel();
  EXPECT_EQ(loads, 2);
}

TEST(ContextualEmbedder, AFailedLoadIsNotRetried) {
  int loads = 0;
  ContextualEmbedder embedder([&]() -> std::unique_ptr<ContextualModel> {
    ++loads;
    throw std::runtime_error("missing weights");
  });
  ContextualProvider provider(&embedder);
  provider.prepare();
  provider.prepare();
  embedder.unload();  // nothing loaded: the failed attempt stands
  provider.prepare();
  EXPECT_EQ(loads, 1);
  const auto v = provider.embedQuery("budget");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->label, "classic-unknown");
  EXPECT_EQ(v->vector, provider.embedDocument("budget")->vector);
  EXPECT_FALSE(provider.embedDocument(""));
}

TEST(EmbeddingSpace, Families) {
  EXPECT_EQ(embeddingSpaceFamily(std::string("classic-fallback")), "classic");
  EXPECT_EQ(embeddingSpaceFamily(std::string("classicality")), "classic");
  EXPECT_EQ(embeddingSpaceFamily(std::string("contextual")), "contextual");
  EXPECT_EQ(embeddingSpaceFamily(std::string("Contextual")), "Contextual");
  EXPECT_EQ(embeddingSpaceFamily(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tessary::memory
