#include "Gemma4/Ops/Quantized.h"

#include <ATen/ops/empty.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Ops/LowBitPacking.h"
#include "Gemma4/Ops/ParallelFor.h"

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

// Widths whose codes never straddle a word: 32 / bits codes per word, code k
// of a word in bits k*bits ... k*bits+bits-1.
bool wordAligned(int bits) { return bits == 4 || bits == 8; }

// Branch-free decode of `length` codes for a word-aligned width.
template <int Bits>
void unpackAligned(const std::uint32_t* words, int length, float* codes) {
  constexpr int kPerWord = 32 / Bits;
  constexpr std::uint32_t kMask = (1u << Bits) - 1;
  for (int w = 0; w < length / kPerWord; ++w) {
    const std::uint32_t word = words[w];
    for (int k = 0; k < kPerWord; ++k) {
      codes[w * kPerWord + k] = static_cast<float>(static_cast<std::int32_t>((word >> (Bits * k)) & kMask));
    }
  }
}

// Four-lane vectors (SSE2 on x86-64, NEON on arm64) through the compiler's
// generic vector extension.
using Floats4 = float __attribute__((vector_size(16)));
using Words4 = std::uint32_t __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));

// The fused kernel reads four words at a time and shifts all four lanes by
// the same amount, so step k of a block yields code k of each of the four
// words. The input row is reordered once so that those four codes meet their
// inputs in one contiguous load: within each block of 4 * (32 / bits) values,
// out[k * 4 + l] = x[l * (32 / bits) + k].
template <int Bits, int Lanes>
void interleaveInput(const float* x, std::int64_t cols, float* out) {
  constexpr int kPerWord = 32 / Bits;
  constexpr int kBlock = Lanes * kPerWord;
  for (std::int64_t b = 0; b < cols; b += kBlock) {
    for (int k = 0; k < kPerWord; ++k) {
      for (int l = 0; l < Lanes; ++l) out[b + k * Lanes + l] = x[b + l * kPerWord + k];
    }
  }
}

// dot(codes of one group, input) for a group of `groupSize` codes; `xs` is
// the group's slice of the interleaved input.
template <int Bits>
float groupDot(const std::uint32_t* words, const float* xs, int groupSize) {
  constexpr int kPerWord = 32 / Bits;
  constexpr int kBlock = 4 * kPerWord;
  constexpr std::uint32_t kMask = (1u << Bits) - 1;
  const Words4 mask = {kMask, kMask, kMask, kMask};
  Floats4 even = {0, 0, 0, 0};
  Floats4 odd = {0, 0, 0, 0};
  for (int b = 0; b < groupSize / kBlock; ++b) {
    Words4 w;
    std::memcpy(&w, words + 4 * b, sizeof w);
    const float* xb = xs + b * kBlock;
    for (int k = 0; k < kPerWord; k += 2) {
      Floats4 x0;
      Floats4 x1;
      std::memcpy(&x0, xb + 4 * k, sizeof x0);
      std::memcpy(&x1, xb + 4 * k + 4, sizeof x1);
      const Ints4 q0 = reinterpret_cast<Ints4>((w >> (Bits * k)) & mask);
      const Ints4 q1 = reinterpret_cast<Ints4>((w >> (Bits * (k + 1))) & mask);
      even += __builtin_convertvector(q0, Floats4) * x0;
      odd += __builtin_convertvector(q1, Floats4) * x1;
    }
  }
  const Floats4 acc = even + odd;
  return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

// Input for the eight-lane kernel below: interleaved as above, and with the
// value that meets code k scaled by 2^(-bits * k), except for a word's last
// code. The kernel then masks codes in place instead of shifting them down:
// code k masked in place reads as q * 2^(bits * k), which a float holds exactly
// (q has at most 8 significant bits), and the scaled input takes the factor
// out again exactly (a power of two). The last code would set the sign bit, so
// it is shifted down as usual.
template <int Bits>
void interleaveScaledInput(const float* x, std::int64_t cols, float* out) {
  constexpr int kPerWord = 32 / Bits;
  constexpr int kLanes = 8;
  constexpr int kBlock = kLanes * kPerWord;
  for (std::int64_t b = 0; b < cols; b += kBlock) {
    for (int k = 0; k < kPerWord; ++k) {
      // A power of two, so the product is exact.
      const float factor = k + 1 < kPerWord ? std::ldexp(1.0f, -Bits * k) : 1.0f;
      for (int l = 0; l < kLanes; ++l) out[b + k * kLanes + l] = x[b + l * kPerWord + k] * factor;
    }
  }
}

// sum over groups of scale[g] * dot(codes of group g, input) for one row,
// with eight lanes and fused multiply-adds, for processors that have AVX2 and
// FMA (checked at run time; the rest of the file stays portable). One decode
// step is bound by how fast codes become floats, so each code costs a mask, a
// conversion and a multiply-add, the group's partial sums stay in registers
// and only the row's total is reduced across lanes. Needs groups of whole
// 8-word blocks and `xs` from interleaveScaledInput.
template <int Bits>
__attribute__((target("avx2,fma"))) float rowDotAvx2(const std::uint32_t* words, const float* xs,
                                                     const float* scales, std::int64_t groups, int groupSize) {
  constexpr int kPerWord = 32 / Bits;
  constexpr int kBlock = 8 * kPerWord;
  const int blocksPerGroup = groupSize / kBlock;
  __m256 total = _mm256_setzero_ps();
  for (std::int64_t g = 0; g < groups; ++g) {
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    for (int b = 0; b < blocksPerGroup; ++b) {
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
#pragma GCC unroll 8
      for (int k = 0; k < kPerWord; ++k) {
        const __m256i q = k + 1 < kPerWord
                              ? _mm256_and_si256(w, _mm256_set1_epi32(static_cast<int>(((1u << Bits) - 1) << (Bits * k))))
                              : _mm256_srli_epi32(w, 32 - Bits);
        acc[k % 4] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(q), _mm256_loadu_ps(xs + 8 * k), acc[k % 4]);
      }
      words += 8;
      xs += kBlock;
    }
    const __m256 dot = _mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3]));
    total = _mm256_fmadd_ps(_mm256_set1_ps(scales[g]), dot, total);
  }
  const __m128 half = _mm_add_ps(_mm256_castps256_ps128(total), _mm256_extractf128_ps(total, 1));
  const __m128 pair = _mm_add_ps(half, _mm_movehl_ps(half, half));
  return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

bool hasAvx2Fma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

// A few input rows against a word-aligned weight without decoding it to
// memory: each group contributes scale * dot(x_group, codes) + bias * sum(x_group).
template <int Bits>
void fusedMatmul(const float* in, std::int64_t m, const QuantizedTensor& w, float* o) {
  const std::int64_t rows = w.rows();
  const std::int64_t cols = w.cols();
  const std::int64_t groups = w.scales.size(-1);
  const int groupSize = w.groupSize;
  const std::int64_t wordsPerRow = w.packed.size(-1);
  const std::int64_t wordsPerGroup = groupSize * Bits / 32;
  const bool wide = hasAvx2Fma() && groupSize % (8 * (32 / Bits)) == 0;
  std::vector<float> interleaved(static_cast<std::size_t>(m * cols));
  std::vector<float> groupSums(static_cast<std::size_t>(m * groups));
  for (std::int64_t r = 0; r < m; ++r) {
    const float* x = in + r * cols;
    if (wide) {
      interleaveScaledInput<Bits>(x, cols, interleaved.data() + r * cols);
    } else {
      interleaveInput<Bits, 4>(x, cols, interleaved.data() + r * cols);
    }
    for (std::int64_t g = 0; g < groups; ++g) {
      float sum = 0;
      for (int i = 0; i < groupSize; ++i) sum += x[g * groupSize + i];
      groupSums[r * groups + g] = sum;
    }
  }
  const std::uint32_t* allWords = wordsOf(w.packed);
  const float* allScales = w.scales.data_ptr<float>();
  const float* allBiases = w.biases.data_ptr<float>();
  at::parallel_for(0, rows, 16, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t row = begin; row < end; ++row) {
      const std::uint32_t* words = allWords + row * wordsPerRow;
      const float* scales = allScales + row * groups;
      const float* biases = allBiases + row * groups;
      for (std::int64_t r = 0; r < m; ++r) {
        const float* xs = interleaved.data() + r * cols;
        const float* sums = groupSums.data() + r * groups;
        float total = 0;
        for (std::int64_t g = 0; g < groups; ++g) total += biases[g] * sums[g];
        if (wide) {
          total += rowDotAvx2<Bits>(words, xs, scales, groups, groupSize);
        } else {
          for (std::int64_t g = 0; g < groups; ++g) {
            total += scales[g] * groupDot<Bits>(words + g * wordsPerGroup, xs + g * groupSize, groupSize);
          }
        }
        o[r * rows + row] = total;
      }
    }
  });
}

// Up to this many input rows the fused kernel re-reads the packed codes per
// row; past it, decoding a tile once and reusing it is cheaper.
constexpr std::int64_t kFusedRows = 8;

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
    if (w.bits == 4) {
      unpackAligned<4>(words + g * wordsPerGroup, w.groupSize, group);
    } else if (w.bits == 8) {
      unpackAligned<8>(words + g * wordsPerGroup, w.groupSize, group);
    } else {
      unpackCodes(words + g * wordsPerGroup, w.groupSize, w.bits, group);
    }
    const float s = scales[g];
    const float b = biases[g];
#pragma omp simd
    for (int i = 0; i < w.groupSize; ++i) group[i] = s * group[i] + b;
  }
}

// out[r * outStride + j] = dot(x row r, tile row j) for every input row and
// tile row. Four input rows meet two tile rows per pass, so each loaded value
// feeds several multiply-adds instead of one.
__attribute__((always_inline)) inline void tileProductBody(const float* x, std::int64_t m, const float* tile,
                                                           std::int64_t count, std::int64_t cols, float* out,
                                                           std::int64_t outStride) {
  std::int64_t r = 0;
  for (; r + 4 <= m; r += 4) {
    const float* x0 = x + r * cols;
    const float* x1 = x0 + cols;
    const float* x2 = x1 + cols;
    const float* x3 = x2 + cols;
    std::int64_t j = 0;
    for (; j + 2 <= count; j += 2) {
      const float* w0 = tile + j * cols;
      const float* w1 = w0 + cols;
      float s00 = 0, s01 = 0, s10 = 0, s11 = 0, s20 = 0, s21 = 0, s30 = 0, s31 = 0;
#pragma omp simd reduction(+ : s00, s01, s10, s11, s20, s21, s30, s31)
      for (std::int64_t i = 0; i < cols; ++i) {
        s00 += x0[i] * w0[i];
        s01 += x0[i] * w1[i];
        s10 += x1[i] * w0[i];
        s11 += x1[i] * w1[i];
        s20 += x2[i] * w0[i];
        s21 += x2[i] * w1[i];
        s30 += x3[i] * w0[i];
        s31 += x3[i] * w1[i];
      }
      float* o = out + r * outStride + j;
      o[0] = s00;
      o[1] = s01;
      o[outStride] = s10;
      o[outStride + 1] = s11;
      o[2 * outStride] = s20;
      o[2 * outStride + 1] = s21;
      o[3 * outStride] = s30;
      o[3 * outStride + 1] = s31;
    }
    for (; j < count; ++j) {
      const float* w0 = tile + j * cols;
      float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
#pragma omp simd reduction(+ : s0, s1, s2, s3)
      for (std::int64_t i = 0; i < cols; ++i) {
        s0 += x0[i] * w0[i];
        s1 += x1[i] * w0[i];
        s2 += x2[i] * w0[i];
        s3 += x3[i] * w0[i];
      }
      out[r * outStride + j] = s0;
      out[(r + 1) * outStride + j] = s1;
      out[(r + 2) * outStride + j] = s2;
      out[(r + 3) * outStride + j] = s3;
    }
  }
  for (; r < m; ++r) {
    const float* xr = x + r * cols;
    for (std::int64_t j = 0; j < count; ++j) {
      const float* wr = tile + j * cols;
      float sum = 0;
#pragma omp simd reduction(+ : sum)
      for (std::int64_t i = 0; i < cols; ++i) sum += wr[i] * xr[i];
      out[r * outStride + j] = sum;
    }
  }
}

// The same product built for AVX2 with fused multiply-adds, picked at run time.
__attribute__((target("avx2,fma"))) void tileProductAvx2(const float* x, std::int64_t m, const float* tile,
                                                         std::int64_t count, std::int64_t cols, float* out,
                                                         std::int64_t outStride) {
  tileProductBody(x, m, tile, count, cols, out, outStride);
}

void tileProduct(const float* x, std::int64_t m, const float* tile, std::int64_t count, std::int64_t cols,
                 float* out, std::int64_t outStride) {
  if (hasAvx2Fma()) {
    tileProductAvx2(x, m, tile, count, cols, out, outStride);
  } else {
    tileProductBody(x, m, tile, count, cols, out, outStride);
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
  std::vector<std::int64_t> shape = x.sizes().vec();
  shape.back() = rows;

  if (wordAligned(weight.bits) && m <= kFusedRows) {
    if (weight.bits == 4) {
      fusedMatmul<4>(in, m, weight, o);
    } else {
      fusedMatmul<8>(in, m, weight, o);
    }
    return out.reshape(shape);
  }

  // A tile of decoded rows stays in cache while every input row passes over it.
  constexpr std::int64_t kTile = 8;
  const std::int64_t tiles = (rows + kTile - 1) / kTile;
  at::parallel_for(0, tiles, 1, [&](std::int64_t begin, std::int64_t end) {
    std::vector<float> tile(static_cast<std::size_t>(kTile * cols));
    for (std::int64_t t = begin; t < end; ++t) {
      const std::int64_t first = t * kTile;
      const std::int64_t count = std::min(kTile, rows - first);
      for (std::int64_t j = 0; j < count; ++j) dequantizeRow(weight, first + j, tile.data() + j * cols);
      tileProduct(in, m, tile.data(), count, cols, o + first, rows);
    }
  });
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
