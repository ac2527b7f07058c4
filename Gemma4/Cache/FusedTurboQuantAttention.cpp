#include "Gemma4/Cache/FusedTurboQuantAttention.h"

#include <ATen/ops/empty.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Gemma4/Ops/LowBitPacking.h"
#include "Gemma4/Ops/ParallelFor.h"

namespace tessary::gemma4 {
namespace {

// Code rows of one key-value row, addressed through the view's strides.
struct CodeRows {
  explicit CodeRows(const at::Tensor& indices)
      : base(reinterpret_cast<const std::uint32_t*>(indices.data_ptr<std::int32_t>())),
        batchStride(indices.stride(0)),
        headStride(indices.stride(1)),
        tokenStride(indices.stride(2)),
        heads(indices.size(1)) {}

  const std::uint32_t* row(std::int64_t keyValueRow, std::int64_t token) const {
    return base + (keyValueRow / heads) * batchStride + (keyValueRow % heads) * headStride +
           token * tokenStride;
  }

  const std::uint32_t* base;
  std::int64_t batchStride;
  std::int64_t headStride;
  std::int64_t tokenStride;
  std::int64_t heads;
};

struct Partial {
  float max = -std::numeric_limits<float>::infinity();
  float sum = 0;
};

}  // namespace

at::Tensor fusedMseAttention(const at::Tensor& rotatedQueries, const at::Tensor& keyNorms,
                             const at::Tensor& keyIndices, int keyBits, const std::vector<float>& keyLevels,
                             const at::Tensor& valueNorms, const at::Tensor& valueIndices, int valueBits,
                             const std::vector<float>& valueLevels, std::int64_t repeat,
                             std::int64_t tokens) {
  const std::int64_t rows = rotatedQueries.size(0);
  const std::int64_t dim = rotatedQueries.size(1);
  const at::Tensor keyCodes = keyIndices.stride(-1) == 1 ? keyIndices : keyIndices.contiguous();
  const at::Tensor valueCodes = valueIndices.stride(-1) == 1 ? valueIndices : valueIndices.contiguous();
  const CodeRows keysAt(keyCodes), valuesAt(valueCodes);
  const float* queries = rotatedQueries.data_ptr<float>();
  const float* kNorms = keyNorms.data_ptr<float>();
  const float* vNorms = valueNorms.data_ptr<float>();

  // Long caches are split so that a few query rows still use every core.
  const std::int64_t partitions = std::clamp<std::int64_t>((tokens + 511) / 512, 1, 32);
  const std::int64_t perPartition = (tokens + partitions - 1) / partitions;
  std::vector<Partial> partials(static_cast<std::size_t>(rows * partitions));
  std::vector<float> accumulators(static_cast<std::size_t>(rows * partitions * dim), 0.0f);

  at::parallel_for(0, rows * partitions, 1, [&](std::int64_t begin, std::int64_t end) {
    std::vector<std::uint32_t> codes(static_cast<std::size_t>(dim));
    for (std::int64_t item = begin; item < end; ++item) {
      const std::int64_t r = item / partitions;
      const std::int64_t keyValueRow = r / repeat;
      const std::int64_t first = (item % partitions) * perPartition;
      const std::int64_t last = std::min(tokens, first + perPartition);
      const float* q = queries + r * dim;
      float* accumulator = accumulators.data() + item * dim;
      Partial& partial = partials[item];
      for (std::int64_t t = first; t < last; ++t) {
        unpackCodes(keysAt.row(keyValueRow, t), dim, keyBits, codes.data());
        float dot = 0;
        for (std::int64_t i = 0; i < dim; ++i) dot += keyLevels[codes[i]] * q[i];
        const float score = dot * kNorms[keyValueRow * tokens + t];
        const float nextMax = std::max(partial.max, score);
        const float factor = std::exp(partial.max - nextMax);
        const float p = std::exp(score - nextMax);
        partial.sum = partial.sum * factor + p;
        partial.max = nextMax;
        const float weight = p * vNorms[keyValueRow * tokens + t];
        unpackCodes(valuesAt.row(keyValueRow, t), dim, valueBits, codes.data());
        for (std::int64_t i = 0; i < dim; ++i)
          accumulator[i] = accumulator[i] * factor + weight * valueLevels[codes[i]];
      }
    }
  });

  at::Tensor out = at::empty({rows, dim}, at::kFloat);
  float* o = out.data_ptr<float>();
  for (std::int64_t r = 0; r < rows; ++r) {
    float overall = -std::numeric_limits<float>::infinity();
    for (std::int64_t p = 0; p < partitions; ++p)
      overall = std::max(overall, partials[r * partitions + p].max);
    float total = 0;
    std::fill(o + r * dim, o + (r + 1) * dim, 0.0f);
    for (std::int64_t p = 0; p < partitions; ++p) {
      const Partial& partial = partials[r * partitions + p];
      if (partial.sum <= 0) continue;  // an empty partition
      const float factor = std::exp(partial.max - overall);
      total += partial.sum * factor;
      const float* accumulator = accumulators.data() + (r * partitions + p) * dim;
      for (std::int64_t i = 0; i < dim; ++i) o[r * dim + i] += accumulator[i] * factor;
    }
    for (std::int64_t i = 0; i < dim; ++i) o[r * dim + i] = total > 0 ? o[r * dim + i] / total : 0.0f;
  }
  return out;
}

}  // namespace tessary::gemma4
