// Word-aligned codes to scale * code + bias with eight-lane AVX2 operations,
// for the AVX2 and AVX-512 kernel files, included after their target pragma
// (internal linkage, as QuantizedKernelBodies.h). Multiply, then add: never
// fused, so the floats match the portable decoder bit for bit.
#pragma once

namespace tessary::gemma4 {
namespace {

__attribute__((always_inline)) inline void storeDecoded(__m256i codes, __m256 s, __m256 b, float* out) {
  _mm256_storeu_ps(out, _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(codes), s), b));
}

template <int Bits>
__attribute__((always_inline)) inline void decodeWordsAvx2(const std::uint32_t* words, std::int64_t count,
                                                           float scale, float bias, float* out) {
  const __m256 s = _mm256_set1_ps(scale);
  const __m256 b = _mm256_set1_ps(bias);
  if constexpr (Bits == 8) {
    // Two words hold eight codes, one a byte.
    for (std::int64_t w = 0; w < count; w += 2, out += 8) {
      storeDecoded(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + w))), s, b, out);
    }
  } else if constexpr (Bits == 4) {
    const __m256i shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    const __m256i mask = _mm256_set1_epi32(0xF);
    for (std::int64_t w = 0; w < count; ++w, out += 8) {
      const __m256i word = _mm256_set1_epi32(static_cast<int>(words[w]));
      storeDecoded(_mm256_and_si256(_mm256_srlv_epi32(word, shifts), mask), s, b, out);
    }
  } else {
    static_assert(Bits == 2);
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
    const __m256i high = _mm256_setr_epi32(16, 18, 20, 22, 24, 26, 28, 30);
    const __m256i mask = _mm256_set1_epi32(0x3);
    for (std::int64_t w = 0; w < count; ++w, out += 16) {
      const __m256i word = _mm256_set1_epi32(static_cast<int>(words[w]));
      storeDecoded(_mm256_and_si256(_mm256_srlv_epi32(word, low), mask), s, b, out);
      storeDecoded(_mm256_and_si256(_mm256_srlv_epi32(word, high), mask), s, b, out + 8);
    }
  }
}

}  // namespace
}  // namespace tessary::gemma4
