#include "App/Memory/ProviderSelection.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessary::memory {
namespace {

TEST(ProviderSelection, ByName) {
  std::ostringstream err;
  EXPECT_FALSE(embeddingProvider("Contextual", std::nullopt, err));
  EXPECT_EQ(err.str(), "\u2717 unknown embedding provider 'Contextual' (known: contextual, gemma)\n");
  err.str("");
  EXPECT_TRUE(embeddingProvider("gemma", 256, err));
  EXPECT_EQ(currentEmbeddingProvider()->id(), "gemma-300m-256");
  EXPECT_EQ(err.str(), "\u25b8 embedding provider: EmbeddingGemma 300M 4-bit (256-d MRL, evaluation only)\n");
  err.str("");
  EXPECT_TRUE(embeddingProvider("apple", std::nullopt, err));
  EXPECT_EQ(err.str(), "\u25b8 embedding provider: Contextual embedding (768-d, production default)\n");
  EXPECT_EQ(currentEmbeddingProvider()->id(), "contextual");
  EXPECT_EQ(GemmaEmbeddingProvider().label(), "EmbeddingGemma 300M 4-bit (native, evaluation only)");
}

TEST(ProviderSelection, MatryoshkaTruncation) {
  EXPECT_EQ(GemmaEmbeddingProvider::truncated({3, 4, 12}, 2), (std::vector<float>{0.6f, 0.8f}));
  EXPECT_EQ(GemmaEmbeddingProvider::truncated({3, 4}, 5), (std::vector<float>{3, 4}));
  EXPECT_EQ(GemmaEmbeddingProvider::truncated({0, 0, 1}, 2), (std::vector<float>{0, 0}));
}

}  // namespace
}  // namespace tessary::memory
