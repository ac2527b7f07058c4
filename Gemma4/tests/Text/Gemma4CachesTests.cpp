#include <gtest/gtest.h>

#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Cache/TurboQuantKVCache.h"
#include "Gemma4/Text/Gemma4Caches.h"

namespace tessary::gemma4 {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Layers: sliding x4 then full, repeating; `fullLayers` full layers in all.
Gemma4TextConfig stack(std::int64_t fullLayers, std::int64_t headDim, std::int64_t kvHeads) {
  Gemma4TextConfig c;
  c.modelType = "gemma4_text";
  c.numHiddenLayers = fullLayers * 5;
  c.headDim = 64;
  c.globalHeadDim = headDim;
  c.numKeyValueHeads = kvHeads;
  c.slidingWindow = 32;
  return c;
}

TEST(TurboQuantViability, EstimatesFollowTheSavingAt16KTokens) {
  const auto big = turboQuantViability(stack(10, 512, 4), 4.0f);
  EXPECT_TRUE(big.viable);
  EXPECT_EQ(big.fullAttnLayers, 10);
  EXPECT_EQ(big.kvHeadDim, 512);
  EXPECT_EQ(big.reason, "gain estime 915 Mo a 16K tokens sur 10 couches (kv_heads=4)");

  const auto small = turboQuantViability(stack(3, 256, 2), 4.0f);
  EXPECT_FALSE(small.viable);
  EXPECT_EQ(small.reason, "gain estime 68 Mo < overhead ~500 Mo a 16K tokens (full_attn kv_heads=2)");

  const auto few = turboQuantViability(stack(2, 512, 8), 4.0f);
  EXPECT_FALSE(few.viable);
  EXPECT_EQ(few.reason, "trop peu de couches full attention (2)");

  // 3.5 bits count as 3 in the estimate; global heads count when keys serve as values.
  Gemma4TextConfig kEqV = stack(10, 512, 4);
  kEqV.attentionKEqV = true;
  kEqV.numGlobalKeyValueHeads = 1;
  EXPECT_NE(turboQuantViability(kEqV, 3.5f).reason.find("kv_heads=1"), std::string::npos);
}

TEST(MakeCaches, OneCachePerOwningLayerOfTheRightKind) {
  Gemma4TextConfig c = stack(3, 64, 2);  // 15 layers
  c.numKvSharedLayers = 5;
  const auto caches = makeCaches(c, std::nullopt);
  ASSERT_EQ(caches.size(), 10u);
  EXPECT_NE(dynamic_cast<RotatingKVCache*>(caches[0].get()), nullptr);
  EXPECT_EQ(caches[0]->maxSize(), 32);
  EXPECT_NE(dynamic_cast<StandardKVCache*>(caches[4].get()), nullptr);

  c.numKvSharedLayers = 16;
  EXPECT_THROW(makeCaches(c, std::nullopt), TessaryError);
}

TEST(MakeCaches, CompressedCachesOnlyWhenAskedForAndViable) {
  CaptureStdout();
  const auto viable = makeCaches(stack(10, 512, 4), 3.5f);
  const auto zeroBits = makeCaches(stack(10, 512, 4), 0.0f);
  EXPECT_EQ(GetCapturedStdout(), "");
  const auto* compressed = dynamic_cast<TurboQuantKVCache*>(viable[4].get());
  ASSERT_NE(compressed, nullptr);
  EXPECT_FLOAT_EQ(compressed->bits(), 3.5f);
  EXPECT_NE(dynamic_cast<RotatingKVCache*>(viable[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<StandardKVCache*>(zeroBits[4].get()), nullptr);

  CaptureStdout();
  const auto declined = makeCaches(stack(2, 512, 8), 4.0f);
  EXPECT_EQ(GetCapturedStdout(), "[TurboQuant] Desactive: trop peu de couches full attention (2)\n");
  EXPECT_NE(dynamic_cast<StandardKVCache*>(declined[4].get()), nullptr);
}

}  // namespace
}  // namespace tessary::gemma4
