#include <ATen/ops/allclose.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/randn.h>
#include <gtest/gtest.h>

#include <vector>

#include "Gemma4/Cache/KVCache.h"

namespace tessary::gemma4 {
namespace {

struct Sequence {
  at::Tensor queries, keys, values;  // [1, heads, N, D]
};

Sequence randomSequence(std::int64_t length) {
  at::manual_seed(21);
  return {at::randn({1, 4, length, 8}), at::randn({1, 2, length, 8}), at::randn({1, 2, length, 8})};
}

// Feeds the sequence in the given chunk sizes through `cache`, attending as
// a layer does, and checks each chunk against attention over the whole
// sequence with the same window.
void expectSameAsFullAttention(KVCache& cache, const std::vector<std::int64_t>& chunks,
                               std::optional<std::int64_t> window) {
  std::int64_t total = 0;
  for (std::int64_t n : chunks) total += n;
  const Sequence s = randomSequence(total);
  const at::Tensor reference = scaledDotProductAttention(
      s.queries, s.keys, s.values, 1.0f, AttentionMask::fromArray(causalMask(total, 0, window)));
  std::int64_t start = 0;
  for (std::int64_t n : chunks) {
    const AttentionMask mask = cache.makeMask(n, window, false);
    const at::Tensor got =
        attendWithCache(s.queries.slice(2, start, start + n), s.keys.slice(2, start, start + n),
                        s.values.slice(2, start, start + n), &cache, 1.0f, mask);
    EXPECT_TRUE(at::allclose(got, reference.slice(2, start, start + n), 1e-5, 1e-5))
        << "chunk at " << start << " of " << n;
    start += n;
    EXPECT_EQ(cache.offset(), start);
  }
}

TEST(StandardKVCache, AttendsLikeTheFullSequenceAcrossGrowth) {
  StandardKVCache cache(4);
  expectSameAsFullAttention(cache, {3, 1, 1, 6, 1, 2}, std::nullopt);
}

TEST(StandardKVCache, TrimCopyAndState) {
  const Sequence s = randomSequence(6);
  StandardKVCache cache;
  cache.updateAndFetch(s.keys, s.values);
  EXPECT_EQ(cache.trim(2), 2);
  EXPECT_EQ(cache.trim(10), 4);
  EXPECT_EQ(cache.offset(), 0);
  cache.updateAndFetch(s.keys.slice(2, 0, 3), s.values.slice(2, 0, 3));

  const auto copy = cache.copy();
  cache.trim(3);
  cache.updateAndFetch(s.keys.slice(2, 3, 6), s.values.slice(2, 3, 6));
  ASSERT_EQ(copy->state().size(), 2u);
  EXPECT_TRUE(at::equal(copy->state()[0], s.keys.slice(2, 0, 3)));

  StandardKVCache restored;
  restored.setState(cache.state());
  EXPECT_EQ(restored.offset(), 3);
  EXPECT_TRUE(at::equal(restored.state()[1], s.values.slice(2, 3, 6)));
}

TEST(RotatingKVCache, KeepsAWindowWhetherTokensComeOneByOneOrInChunks) {
  struct Case {
    std::int64_t maxSize;
    std::vector<std::int64_t> chunks;
  };
  const Case cases[] = {
      {4, {1, 1, 1, 1, 1, 1, 1}},     // single tokens wrapping the buffer
      {4, {6, 1, 1, 3, 1, 1, 1, 5}},  // prompts longer than the window between decodes
      {5, {2, 1, 2, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    RotatingKVCache cache(c.maxSize, 0, 2);
    expectSameAsFullAttention(cache, c.chunks, c.maxSize);
  }
}

TEST(RotatingKVCache, TrimsOnlyBeforeWrappingAndCopiesIndependently) {
  const Sequence s = randomSequence(6);
  RotatingKVCache cache(4);
  cache.updateAndFetch(s.keys.slice(2, 0, 2), s.values.slice(2, 0, 2));
  EXPECT_TRUE(cache.isTrimmable());
  EXPECT_EQ(cache.trim(1), 1);
  for (int t = 1; t < 6; ++t) cache.updateAndFetch(s.keys.slice(2, t, t + 1), s.values.slice(2, t, t + 1));
  EXPECT_FALSE(cache.isTrimmable());
  EXPECT_EQ(cache.trim(1), 0);
  EXPECT_EQ(cache.maxSize(), 4);

  const auto copy = cache.copy();
  const auto before = copy->state()[0].clone();
  cache.updateAndFetch(s.keys.slice(2, 0, 1), s.values.slice(2, 0, 1));
  EXPECT_TRUE(at::equal(copy->state()[0], before));
  EXPECT_EQ(copy->metaState(), (std::vector<std::string>{"0", "4", "6", "2"}));
}

}  // namespace
}  // namespace tessary::gemma4
