// The GEMV for 4-bit weights whose input row is rounded to 8-bit integers,
// with AVX2 integer dot products; for the AVX2 and AVX-512 kernel files,
// included after their target pragma (internal linkage, as
// QuantizedKernelBodies.h). Include QuantizedKernelBodies.h first.
//
// The input is cut into blocks of 64 values; each block keeps one scale
// d = max |x| / 127 and the integers round(x / d). A block of eight words
// holds 64 codes, byte j the codes 2j (low half) and 2j + 1 (high half), so
// each prepared block stores its 32 even-indexed integers, then its 32 odd.
//
// The codes are centred on 8 before they meet the rounded input: the dot of
// (code - 8) with the integers is the integer dot minus 8 * (their sum, per
// word, kept after the integers), and 8 * scale joins the bias, which meets
// the exact group sums. Centred codes carry half the rounding of raw ones.
#pragma once

namespace tessary::gemma4 {
namespace {

constexpr Index kInt8Block = kInt8InputBlock;

void prepareInt8Input(const float* x, Index cols, int groupSize, std::int8_t* q, float* blockScales,
                      float* groupSums) {
  for (Index b = 0; b < int8InputBlocks(cols) * kInt8Block; b += kInt8Block) {
    float largest = 0;
    for (Index i = b; i < b + kInt8Block && i < cols; ++i) {
      const float magnitude = __builtin_fabsf(x[i]);
      largest = magnitude > largest ? magnitude : largest;
    }
    const float d = largest / 127.0f;
    blockScales[b / kInt8Block] = d;
    std::int8_t* block = q + b / kInt8Block * kInt8BlockBytes;
    std::int32_t laneSums[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (Index i = 0; i < kInt8Block; ++i) {
      const Index at = b + i;
      float level = at < cols && d > 0 ? __builtin_nearbyintf(x[at] / d) : 0.0f;
      level = level > 127.0f ? 127.0f : (level < -127.0f ? -127.0f : level);
      block[(i % 2) * 32 + i / 2] = static_cast<std::int8_t>(level);
      laneSums[i / 8] += 8 * static_cast<std::int32_t>(level);
    }
    __builtin_memcpy(block + kInt8Block, laneSums, sizeof laneSums);
  }
  for (Index g = 0; g < cols / groupSize; ++g) {
    float sum = 0;
    for (int i = 0; i < groupSize; ++i) sum += x[g * groupSize + i];
    groupSums[g] = sum;
  }
}

// Eight lanes, lane l the integer dot of word l's eight codes, centred.
__attribute__((always_inline)) inline __m256i wordDotsInt8(__m256i words, const std::int8_t* q) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(words, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(words, 4), nibble);
  // Pairs of products stay far below the 16-bit limit: 2 * 15 * 127 each, 4 * 15 * 127 summed.
  const __m256i pairs =
      _mm256_add_epi16(_mm256_maddubs_epi16(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q))),
                       _mm256_maddubs_epi16(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32))));
  const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + kInt8Block));
  return _mm256_sub_epi32(_mm256_madd_epi16(pairs, _mm256_set1_epi16(1)), offsets);
}

float rowDotInt8(const std::uint32_t* words, const float* scales, const std::int8_t* q, const float* d,
                 Index wordsPerRow, Index wordsPerGroup) {
  __m256 total[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
  const Index fullBlocks = wordsPerRow / 8;
  for (Index b = 0; b < fullBlocks; ++b) {
    const __m256i dots = wordDotsInt8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 8 * b)), q + kInt8BlockBytes * b);
    __m256 scale;
    if (wordsPerGroup >= 8) {
      scale = _mm256_set1_ps(scales[8 * b / wordsPerGroup] * d[b]);
    } else {
      const __m128 two = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(scales + 2 * b)));
      scale = _mm256_mul_ps(
          _mm256_permutevar8x32_ps(_mm256_castps128_ps256(two), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1)),
          _mm256_set1_ps(d[b]));
    }
    total[b % 2] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dots), scale, total[b % 2]);
  }
  if (wordsPerRow % 8 != 0) {
    // Half a block: four words, one group of 32 codes; the rest reads as zero.
    const __m256i live = _mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0);
    const __m256i dots =
        wordDotsInt8(_mm256_maskload_epi32(reinterpret_cast<const int*>(words + 8 * fullBlocks), live), q + kInt8BlockBytes * fullBlocks);
    const float s = scales[8 * fullBlocks / wordsPerGroup] * d[fullBlocks];
    total[0] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dots), _mm256_setr_ps(s, s, s, s, 0, 0, 0, 0), total[0]);
  }
  const __m256 sum = _mm256_add_ps(total[0], total[1]);
  const __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
  const __m128 pair = _mm_add_ps(half, _mm_movehl_ps(half, half));
  return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

void gemvRowsInt8(const PackedMatrix& w, const std::int8_t* q, const float* blockScales, Index inputStride,
                  const float* groupSums, Index inputs, Index begin, Index end, float* out, Index outStride) {
  const Index wordsPerGroup = static_cast<Index>(w.groupSize) * 4 / 32;
  const Index blocks = inputStride / kInt8BlockBytes;
  for (Index row = begin; row < end; ++row) {
    const std::uint32_t* words = w.words + row * w.wordsPerRow;
    const float* scales = w.scales + row * w.groups;
    const float* biases = w.biases + row * w.groups;
    for (Index r = 0; r < inputs; ++r) {
      float bias = 0;
      const float* sums = groupSums + r * w.groups;
      for (Index g = 0; g < w.groups; ++g) bias += (biases[g] + 8.0f * scales[g]) * sums[g];
      out[r * outStride + row] =
          rowDotInt8(words, scales, q + r * inputStride, blockScales + r * blocks, w.wordsPerRow, wordsPerGroup) + bias;
    }
  }
}

}  // namespace
}  // namespace tessary::gemma4
