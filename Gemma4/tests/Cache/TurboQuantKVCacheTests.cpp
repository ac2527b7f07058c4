#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/randn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Cache/TurboQuantKVCache.h"

namespace tessary::gemma4 {
namespace {

// Attention over what the cache's codecs reconstruct: the exact answer the
// compressed paths must reproduce.
at::Tensor exactOverReconstruction(const TurboQuantKVCache& cache, const at::Tensor& keys,
                                   const at::Tensor& values, const at::Tensor& queries, float scale) {
  const at::Tensor k = cache.keyCodec()->dequantize(cache.keyCodec()->quantize(keys));
  const at::Tensor v = cache.valueCodec()->dequantize(cache.valueCodec()->quantize(values));
  const std::int64_t length = queries.size(2);
  return scaledDotProductAttention(queries, k, v, scale,
                                   length == 1 ? AttentionMask::none() : AttentionMask::causal());
}

TEST(TurboQuantKVCache, BitBudgetSplitsKeysAndValues) {
  struct Case {
    float bits;
    int keyBits, valueBits;
    const char* kernel;
  };
  for (const Case& c : {Case{3.5f, 3, 4, "turboquant_fused_mse_sdpa_k3_v4"},
                        Case{4.005f, 4, 4, "turboquant_fused_mse_sdpa_k4_v4"},
                        Case{4.0f, 4, 4, "turboquant_fused_mse_sdpa_k4_v4"}}) {
    TurboQuantKVCache cache(c.bits);
    cache.update(at::randn({1, 1, 1, 32}), at::randn({1, 1, 1, 32}));
    EXPECT_EQ(cache.keyCodec()->bits(), c.keyBits) << c.bits;
    EXPECT_EQ(cache.valueCodec()->bits(), c.valueBits) << c.bits;
    EXPECT_EQ(cache.fusedKernelName(), c.kernel);
  }
  // The value codec draws its rotation from seed + 1.
  TurboQuantKVCache cache(4.0f, 9);
  cache.update(at::randn({1, 1, 1, 32}), at::randn({1, 1, 1, 32}));
  EXPECT_TRUE(at::equal(cache.valueCodec()->rotation(), makeRotation(32, 10)));
}

TEST(TurboQuantKVCache, PrefillDecodeAndLongCachesMatchExactAttention) {
  at::manual_seed(8);
  TurboQuantKVCache cache(3.5f);
  const at::Tensor keys = at::randn({1, 2, 21, 64});
  const at::Tensor values = at::randn({1, 2, 21, 64});
  const at::Tensor queries = at::randn({1, 4, 21, 64});

  // A prefill of 20 runs two query blocks (16 and 4) on the chunked path.
  cache.update(keys.slice(2, 0, 20), values.slice(2, 0, 20));
  const at::Tensor prefillQueries = queries.slice(2, 0, 20);
  EXPECT_FALSE(cache.usesFusedPath(prefillQueries));
  const at::Tensor prefill = cache.quantizedAttention(prefillQueries, 0.125f);
  const at::Tensor expectedPrefill =
      exactOverReconstruction(cache, keys.slice(2, 0, 20), values.slice(2, 0, 20), prefillQueries, 0.125f);
  EXPECT_TRUE(at::allclose(prefill, expectedPrefill, 1e-4, 1e-4));
  // The first token sees only itself.
  const at::Tensor firstValue =
      cache.valueCodec()->dequantize(cache.valueCodec()->quantize(values.slice(2, 0, 1)));
  EXPECT_TRUE(at::allclose(prefill.slice(2, 0, 1), firstValue.repeat_interleave(2, 1), 1e-4, 1e-4));

  // One decoded token takes the fused path.
  cache.update(keys.slice(2, 20, 21), values.slice(2, 20, 21));
  const at::Tensor decodeQuery = queries.slice(2, 20, 21);
  EXPECT_TRUE(cache.usesFusedPath(decodeQuery));
  EXPECT_TRUE(at::allclose(cache.quantizedAttention(decodeQuery, 0.125f),
                           exactOverReconstruction(cache, keys, values, decodeQuery, 0.125f), 1e-4, 1e-4));
}

TEST(TurboQuantKVCache, ChunkedPathSpansSeveralKeyChunksAndOddHeadWidths) {
  at::manual_seed(9);
  struct Case {
    std::int64_t tokens, dim, queries;
  };
  for (const Case& c : {Case{2100, 32, 2}, Case{30, 72, 1}}) {
    TurboQuantKVCache cache(2.0f);
    const at::Tensor keys = at::randn({1, 1, c.tokens, c.dim});
    const at::Tensor values = at::randn({1, 1, c.tokens, c.dim});
    const at::Tensor queries = at::randn({1, 2, c.queries, c.dim});
    cache.update(keys, values);
    EXPECT_FALSE(cache.usesFusedPath(queries)) << c.dim;
    // Causal against the full reconstruction: the queries are the last positions.
    EXPECT_TRUE(at::allclose(cache.quantizedAttention(queries, 1.0f),
                             exactOverReconstruction(cache, keys, values, queries, 1.0f), 1e-4, 1e-4))
        << c.tokens << " tokens, width " << c.dim;
  }
}

TEST(TurboQuantKVCache, FusedPathLimits) {
  TurboQuantKVCache small(4.0f);
  small.update(at::randn({1, 1, 1000, 256}).mul(0.1f), at::randn({1, 1, 1000, 256}));
  EXPECT_TRUE(small.usesFusedPath(at::randn({1, 2, 1, 256})));
  TurboQuantKVCache huge(1.0f);
  huge.update(at::randn({1, 1, 40000, 32}), at::randn({1, 1, 40000, 32}));
  EXPECT_FALSE(huge.usesFusedPath(at::randn({1, 1, 1, 32})));
}

TEST(TurboQuantKVCache, StoresGrowByTheStepAndKeepTheirRows) {
  at::manual_seed(10);
  TurboQuantKVCache cache(4.0f, 0, 256);
  cache.update(at::randn({1, 2, 256, 32}), at::randn({1, 2, 256, 32}));
  EXPECT_EQ(cache.capacity(), 256);
  const at::Tensor before = cache.state()[0].clone();
  cache.update(at::randn({1, 2, 1, 32}), at::randn({1, 2, 1, 32}));
  EXPECT_EQ(cache.capacity(), 512);
  EXPECT_EQ(cache.offset(), 257);
  EXPECT_TRUE(at::equal(cache.state()[0].slice(2, 0, 256), before));
  EXPECT_GT(cache.effectiveCompressionRatio(), 1.0f);
  // Placeholders only: the update result is not attention input.
  EXPECT_EQ(cache.update(at::randn({1, 2, 1, 32}), at::randn({1, 2, 1, 32})).first.numel(), 1);
}

TEST(TurboQuantKVCache, TrimMetaStateMasksAndEmptyCache) {
  TurboQuantKVCache cache(4.0f);
  EXPECT_FLOAT_EQ(cache.effectiveCompressionRatio(), 1.0f);
  EXPECT_TRUE(cache.state().empty());
  EXPECT_THROW(cache.quantizedAttention(at::randn({1, 1, 1, 32}), 1.0f), TessaryError);

  cache.update(at::randn({1, 1, 4, 32}), at::randn({1, 1, 4, 32}));
  EXPECT_EQ(cache.trim(10), 4);
  EXPECT_EQ(cache.offset(), 0);
  cache.update(at::randn({1, 1, 12, 32}), at::randn({1, 1, 12, 32}));
  EXPECT_EQ(cache.metaState(), (std::vector<std::string>{"12", "4.0", "0"}));
  EXPECT_EQ(TurboQuantKVCache(3.5f, 7).metaState(), (std::vector<std::string>{"0", "3.5", "7"}));

  cache.setMetaState({});
  EXPECT_EQ(cache.offset(), 12);
  cache.setMetaState({"+5"});
  EXPECT_EQ(cache.offset(), 5);
  cache.setMetaState({"abc"});
  EXPECT_EQ(cache.offset(), 0);
  cache.setMetaState({"100000"});  // beyond what the stores hold
  EXPECT_EQ(cache.offset(), cache.capacity());

  EXPECT_EQ(cache.makeMask(1, std::nullopt, false).kind, AttentionMask::Kind::none);
  EXPECT_EQ(cache.makeMask(8, 4, false).kind, AttentionMask::Kind::array);
  EXPECT_EQ(cache.makeMask(8, std::nullopt, false).kind, AttentionMask::Kind::causal);
  EXPECT_EQ(cache.makeMask(8, std::nullopt, true).kind, AttentionMask::Kind::array);
}

TEST(TurboQuantKVCache, CopiesAreIndependent) {
  at::manual_seed(11);
  TurboQuantKVCache cache(4.0f);
  cache.update(at::randn({1, 1, 6, 32}), at::randn({1, 1, 6, 32}));
  const auto copy = cache.copy();
  const at::Tensor before = copy->state()[0].clone();
  cache.trim(3);
  cache.update(at::randn({1, 1, 3, 32}).mul(5), at::randn({1, 1, 3, 32}));
  EXPECT_EQ(copy->offset(), 6);
  EXPECT_TRUE(at::equal(copy->state()[0], before));
  auto* compressed = dynamic_cast<TurboQuantKVCache*>(copy.get());
  ASSERT_NE(compressed, nullptr);
  EXPECT_EQ(compressed->keyCodec(), cache.keyCodec());  // immutable codecs are shared
}

}  // namespace
}  // namespace tessary::gemma4
