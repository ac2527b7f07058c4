#include "Gemma4/Ops/Quantized.h"

#include <ATen/Parallel.h>
#include <ATen/ops/empty.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/LowBitPacking.h"

namespace tessary::gemma4 {
namespace {

bool supportedBits(int bits) {
  return bits == 2 || bits == 3 || bits == 4 || bits == 5 || bits == 6 || bits == 8;
}
bool supportedGroup(int groupSize) {
  return groupSize == 32 || groupSize == 64 || groupSize == 128;
}

[[noreturn]] void fail(const std::string& reason) {
  throw TessaryError::invalidInput("quantised weight: " + reason);
}

const std::uint32_t* wordsOf(const at::Tensor& packed) {
  return reinterpret_cast<const std::uint32_t*>(packed.data_ptr<std::int32_t>());
}

// Decodes row `row` of the weight into `out` (cols floats), scale and bias applied.
void dequantizeRow(const QuantizedTensor& w, std::int64_t row, float* out) {
  const std::int64_t groups = w.scales.size(-1);
  const std::int64_t wordsPerRow = w.packed.size(-1);
  const std::int64_t wordsPerGroup = w.groupSize * w.bits / 32;
  const std::uint32_t* words = wordsOf(w.packed) + row * wordsPerRow;
  const float* scales = w.scales.data_ptr<float>() + row * groups;
  const float* biases = w.biases.data_ptr<float>() + row * groups;
  for (std::int64_t g = 0; g < groups; ++g) {
    float* group = out + g * w.groupSize;
    unpackCodes(words + g * wordsPerGroup, w.groupSize, w.bits, group);
    const float s = scales[g];
    const float b = biases[g];
#pragma omp simd
    for (int i = 0; i < w.groupSize; ++i) group[i] = s * group[i] + b;
  }
}

}  // namespace

QuantizedTensor QuantizedTensor::fromParts(const at::Tensor& packed, const at::Tensor& scales,
                                           const at::Tensor& biases, int groupSize, std::optional<int> bits) {
  if (!supportedGroup(groupSize)) fail("group size " + std::to_string(groupSize) + " is not 32, 64 or 128");
  if (packed.dim() < 1 || scales.dim() != packed.dim() || biases.sizes() != scales.sizes()) {
    fail("packed words, scales and biases disagree in shape");
  }
  for (std::int64_t axis = 0; axis + 1 < packed.dim(); ++axis) {
    if (packed.size(axis) != scales.size(axis)) fail("packed words and scales disagree in shape");
  }
  const std::int64_t cols = scales.size(-1) * groupSize;
  if (cols == 0) fail("rows are empty");
  const std::int64_t totalBits = packed.size(-1) * 32;
  const int inferred = static_cast<int>(totalBits / cols);
  if (totalBits % cols != 0 || !supportedBits(inferred) || (bits && *bits != inferred)) {
    fail("a row of " + std::to_string(packed.size(-1)) + " words does not hold " + std::to_string(cols) +
         " codes of a supported width");
  }
  if (packed.scalar_type() != at::kInt) fail("packed words must be 32-bit");
  QuantizedTensor q;
  q.packed = packed.contiguous();
  q.scales = scales.to(at::kFloat).contiguous();
  q.biases = biases.to(at::kFloat).contiguous();
  q.bits = inferred;
  q.groupSize = groupSize;
  return q;
}

std::vector<std::int64_t> QuantizedTensor::shape() const {
  std::vector<std::int64_t> result = packed.sizes().vec();
  result.back() = cols();
  return result;
}

QuantizedTensor QuantizedTensor::select(std::int64_t index) const {
  QuantizedTensor q = *this;
  q.packed = packed.select(0, index);
  q.scales = scales.select(0, index);
  q.biases = biases.select(0, index);
  return q;
}

QuantizedTensor quantize(const at::Tensor& weight, int bits, int groupSize) {
  if (!supportedBits(bits)) fail(std::to_string(bits) + "-bit codes are not supported");
  if (!supportedGroup(groupSize)) fail("group size " + std::to_string(groupSize) + " is not 32, 64 or 128");
  if (weight.dim() < 1 || weight.size(-1) == 0 || weight.size(-1) % groupSize != 0) {
    fail("rows must be a non-empty multiple of the group size");
  }
  const std::int64_t cols = weight.size(-1);
  const std::int64_t groups = cols / groupSize;
  const at::Tensor w = weight.to(at::kFloat).contiguous().reshape({-1, cols});
  const std::int64_t rows = w.size(0);
  const std::int64_t width = packedWidth(cols, bits);
  at::Tensor packed = at::empty({rows, width}, at::kInt);
  at::Tensor scales = at::empty({rows, groups}, at::kFloat);
  at::Tensor biases = at::empty({rows, groups}, at::kFloat);
  const float* in = w.data_ptr<float>();
  auto* out = reinterpret_cast<std::uint32_t*>(packed.data_ptr<std::int32_t>());
  float* s = scales.data_ptr<float>();
  float* b = biases.data_ptr<float>();
  const float steps = static_cast<float>((1 << bits) - 1);
  at::parallel_for(0, rows, 16, [&](std::int64_t begin, std::int64_t end) {
    std::vector<std::uint32_t> codes(static_cast<std::size_t>(cols));
    for (std::int64_t r = begin; r < end; ++r) {
      for (std::int64_t g = 0; g < groups; ++g) {
        const float* group = in + r * cols + g * groupSize;
        const auto [lo, hi] = std::minmax_element(group, group + groupSize);
        const float scale = (*hi - *lo) / steps;
        s[r * groups + g] = scale;
        b[r * groups + g] = *lo;
        for (int i = 0; i < groupSize; ++i) {
          const float level = scale > 0 ? std::nearbyint((group[i] - *lo) / scale) : 0.0f;
          codes[g * groupSize + i] = static_cast<std::uint32_t>(std::clamp(level, 0.0f, steps));
        }
      }
      packCodes(codes.data(), cols, bits, out + r * width);
    }
  });
  std::vector<std::int64_t> leading = weight.sizes().vec();
  leading.pop_back();
  auto shaped = [&](const at::Tensor& t, std::int64_t last) {
    std::vector<std::int64_t> shape = leading;
    shape.push_back(last);
    return t.reshape(shape);
  };
  return QuantizedTensor::fromParts(shaped(packed, width), shaped(scales, groups), shaped(biases, groups),
                                    groupSize, bits);
}

at::Tensor dequantize(const QuantizedTensor& weight) {
  const std::int64_t rows = weight.rows();
  const std::int64_t cols = weight.cols();
  at::Tensor out = at::empty({rows, cols}, at::kFloat);
  float* o = out.data_ptr<float>();
  at::parallel_for(0, rows, 16, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t r = begin; r < end; ++r) dequantizeRow(weight, r, o + r * cols);
  });
  return out.reshape(weight.shape());
}

at::Tensor quantizedMatmul(const at::Tensor& x, const QuantizedTensor& weight) {
  if (weight.packed.dim() != 2) fail("a matmul needs a 2-D weight");
  const std::int64_t cols = weight.cols();
  const std::int64_t rows = weight.rows();
  if (x.dim() < 1 || x.size(-1) != cols) {
    fail("input width " + std::to_string(x.dim() ? x.size(-1) : 0) + " does not match " +
         std::to_string(cols));
  }
  const at::Tensor input = x.to(at::kFloat).contiguous().reshape({-1, cols});
  const std::int64_t m = input.size(0);
  at::Tensor out = at::empty({m, rows}, at::kFloat);
  const float* in = input.data_ptr<float>();
  float* o = out.data_ptr<float>();

  // A tile of decoded rows stays in cache while every input row passes over it.
  constexpr std::int64_t kTile = 8;
  const std::int64_t tiles = (rows + kTile - 1) / kTile;
  at::parallel_for(0, tiles, 1, [&](std::int64_t begin, std::int64_t end) {
    std::vector<float> tile(static_cast<std::size_t>(kTile * cols));
    for (std::int64_t t = begin; t < end; ++t) {
      const std::int64_t first = t * kTile;
      const std::int64_t count = std::min(kTile, rows - first);
      for (std::int64_t j = 0; j < count; ++j) dequantizeRow(weight, first + j, tile.data() + j * cols);
      for (std::int64_t r = 0; r < m; ++r) {
        const float* xr = in + r * cols;
        for (std::int64_t j = 0; j < count; ++j) {
          const float* wr = tile.data() + j * cols;
          float sum = 0;
#pragma omp simd reduction(+ : sum)
          for (std::int64_t i = 0; i < cols; ++i) sum += wr[i] * xr[i];
          o[r * rows + first + j] = sum;
        }
      }
    }
  });
  std::vector<std::int64_t> shape = x.sizes().vec();
  shape.back() = rows;
  return out.reshape(shape);
}

at::Tensor dequantizeRows(const QuantizedTensor& weight, const at::Tensor& ids) {
  if (weight.packed.dim() != 2) fail("a row lookup needs a 2-D weight");
  const std::int64_t cols = weight.cols();
  const std::int64_t vocabulary = weight.rows();
  const at::Tensor flat = ids.to(at::kLong).contiguous().reshape({-1});
  const std::int64_t count = flat.numel();
  const std::int64_t* id = flat.data_ptr<std::int64_t>();
  for (std::int64_t i = 0; i < count; ++i) {
    if (id[i] < 0 || id[i] >= vocabulary) {
      throw TessaryError::invalidInput("token id " + std::to_string(id[i]) +
                                       " is outside the vocabulary of " + std::to_string(vocabulary));
    }
  }
  at::Tensor out = at::empty({count, cols}, at::kFloat);
  float* o = out.data_ptr<float>();
  at::parallel_for(0, count, 8, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t i = begin; i < end; ++i) dequantizeRow(weight, id[i], o + i * cols);
  });
  std::vector<std::int64_t> shape = ids.sizes().vec();
  shape.push_back(cols);
  return out.reshape(shape);
}

}  // namespace tessary::gemma4
