#include "Gemma4/Ops/Attention.h"

#include <ATen/ops/arange.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/full.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/where.h>
#include <ATen/ops/zeros.h>

#include <limits>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

at::Tensor causalMask(std::int64_t n, std::int64_t offset, std::optional<std::int64_t> windowSize) {
  const at::Tensor keyPositions = at::arange(offset + n, at::kLong).unsqueeze(0);
  const at::Tensor queryPositions = at::arange(offset, offset + n, at::kLong).unsqueeze(1);
  at::Tensor mask = queryPositions.ge(keyPositions);
  if (windowSize) mask = mask.logical_and(queryPositions.lt(keyPositions.add(*windowSize)));
  return mask;
}

AttentionMask attentionMaskFor(std::int64_t n, std::int64_t offset, std::optional<std::int64_t> windowSize,
                               bool returnArray) {
  if (n == 1) return AttentionMask::none();
  if (returnArray || (windowSize && *windowSize < offset + n)) {
    return AttentionMask::fromArray(causalMask(n, offset, windowSize));
  }
  return AttentionMask::causal();
}

namespace {

// Additive float mask broadcastable to [B, Hq, L, N] for query rows
// [first, first + count) of L.
at::Tensor additiveMask(const AttentionMask& mask, std::int64_t first, std::int64_t count,
                        std::int64_t queries, std::int64_t keys) {
  constexpr float kBlocked = -std::numeric_limits<float>::infinity();
  if (mask.kind == AttentionMask::Kind::causal) {
    const at::Tensor allowed =
        causalMask(queries, keys - queries, std::nullopt).slice(0, first, first + count);
    return at::where(allowed, at::zeros({}, at::kFloat), at::full({}, kBlocked, at::kFloat));
  }
  at::Tensor values = mask.values;
  while (values.dim() < 2) values = values.unsqueeze(0);
  if (values.size(-2) == queries) values = values.slice(-2, first, first + count);
  if (values.scalar_type() == at::kBool) {
    return at::where(values, at::zeros({}, at::kFloat), at::full({}, kBlocked, at::kFloat));
  }
  return values.to(at::kFloat);
}

// [B, Hq, l, N] mask -> [B, H, repeat, l, N] to match grouped scores.
at::Tensor groupedMask(at::Tensor mask, std::int64_t heads, std::int64_t repeat) {
  while (mask.dim() < 4) mask = mask.unsqueeze(0);
  if (mask.size(1) == 1) return mask.unsqueeze(2);
  std::vector<std::int64_t> shape = {mask.size(0), heads, repeat, mask.size(2), mask.size(3)};
  return mask.reshape(shape);
}

}  // namespace

at::Tensor scaledDotProductAttention(const at::Tensor& queries, const at::Tensor& keys,
                                     const at::Tensor& values, float scale, const AttentionMask& mask) {
  if (queries.dim() != 4 || keys.dim() != 4 || values.dim() != 4) {
    throw TessaryError::invalidInput("attention needs [B, heads, tokens, dim] tensors");
  }
  const std::int64_t batch = queries.size(0);
  const std::int64_t queryHeads = queries.size(1);
  const std::int64_t length = queries.size(2);
  const std::int64_t dim = queries.size(3);
  const std::int64_t heads = keys.size(1);
  const std::int64_t keyCount = keys.size(2);
  if (heads == 0 || queryHeads % heads != 0 || keys.size(3) != dim || values.size(2) != keyCount) {
    throw TessaryError::invalidInput("attention heads or widths do not match");
  }
  const std::int64_t repeat = queryHeads / heads;
  // The query heads of one key-value head are stacked as rows of one product
  // against that head's keys, so keys and values are read in place, never
  // copied once per query head.
  const at::Tensor k = keys.to(at::kFloat).transpose(-1, -2);  // [B, H, D, N]
  const at::Tensor v = values.to(at::kFloat);                   // [B, H, N, Dv]
  at::Tensor q = queries.to(at::kFloat).reshape({batch, heads, repeat, length, dim});
  if (scale != 1.0f) q = q.mul(scale);
  const std::int64_t valueDim = values.size(3);

  // Query blocks bound the score matrix for long prompts.
  constexpr std::int64_t kQueryBlock = 256;
  std::vector<at::Tensor> blocks;
  for (std::int64_t first = 0; first < length; first += kQueryBlock) {
    const std::int64_t count = std::min(kQueryBlock, length - first);
    const at::Tensor rows = q.slice(3, first, first + count).reshape({batch, heads, repeat * count, dim});
    at::Tensor scores = at::matmul(rows, k);  // [B, H, R * l, N]
    at::Tensor weights;
    if (mask.kind == AttentionMask::Kind::none && keyCount > 0) {
      // Every query sees every key, so no row is blind: the same arithmetic
      // without the guards.
      const at::Tensor exps = scores.sub(scores.amax(-1, true)).exp();
      weights = exps.div(exps.sum(-1, true));
    } else {
      if (mask.kind != AttentionMask::Kind::none) {
        scores = scores.reshape({batch, heads, repeat, count, keyCount})
                     .add(groupedMask(additiveMask(mask, first, count, length, keyCount), heads, repeat))
                     .reshape({batch, heads, repeat * count, keyCount});
      }
      // A row that sees no key would be all -inf; it gets zero weights instead of NaN.
      const at::Tensor rowMax = scores.amax(-1, true);
      const at::Tensor safeMax = at::where(rowMax.isinf(), at::zeros({}, at::kFloat), rowMax);
      const at::Tensor exps = scores.sub(safeMax).exp();
      const at::Tensor total = exps.sum(-1, true);
      weights = exps.div(at::where(total.gt(0), total, at::full({}, 1.0f, at::kFloat)));
    }
    blocks.push_back(at::matmul(weights, v).reshape({batch, heads, repeat, count, valueDim}));
  }
  at::Tensor out = blocks.size() == 1 ? blocks.front() : at::cat(blocks, 3);
  return out.reshape({batch, queryHeads, length, valueDim});
}

}  // namespace tessary::gemma4
