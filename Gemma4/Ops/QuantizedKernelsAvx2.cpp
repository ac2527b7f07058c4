// The kernels for AVX2 with FMA: eight lanes. Only this file's own functions
// are built for the set (the pragma follows every library header).
#include <cstdint>

#include "Gemma4/Ops/QuantizedKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2,fma")

#include "Gemma4/Ops/QuantizedDecodeAvx2.h"

#define TESSARY_KERNEL_INLINE __attribute__((always_inline)) static inline

namespace tessary::gemma4 {
namespace {

struct Avx2Vectors {
  static constexpr int kLanes = 8;
  static constexpr int kTileRows = 4;
  static constexpr int kTileCols = 3;
  using F = __m256;
  using I = __m256i;

  TESSARY_KERNEL_INLINE F zero() { return _mm256_setzero_ps(); }
  TESSARY_KERNEL_INLINE F set1(float v) { return _mm256_set1_ps(v); }
  TESSARY_KERNEL_INLINE F load(const float* p) { return _mm256_loadu_ps(p); }
  TESSARY_KERNEL_INLINE F fma(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }
  TESSARY_KERNEL_INLINE F add(F a, F b) { return _mm256_add_ps(a, b); }
  TESSARY_KERNEL_INLINE float sum(F v) {
    const __m128 half = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(half, _mm_movehl_ps(half, half));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
  }
  TESSARY_KERNEL_INLINE I loadWords(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  TESSARY_KERNEL_INLINE I loadWordsPartial(const std::uint32_t* p, int count) {
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), live);
  }
  TESSARY_KERNEL_INLINE I andMask(I w, std::uint32_t mask) {
    return _mm256_and_si256(w, _mm256_set1_epi32(static_cast<int>(mask)));
  }
  template <int Shift>
  TESSARY_KERNEL_INLINE I shiftDown(I w) {
    return _mm256_srli_epi32(w, Shift);
  }
  TESSARY_KERNEL_INLINE F toFloat(I q) { return _mm256_cvtepi32_ps(q); }
  TESSARY_KERNEL_INLINE F expandScales(const float* s, std::int64_t wordsPerGroup) {
    if (wordsPerGroup == 4) {
      const __m128 two = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(s)));
      return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(two), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    }
    // Two words a group (2-bit codes in groups of 32).
    const __m128 four = _mm_loadu_ps(s);
    return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(four), _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  }
  template <int Bits>
  TESSARY_KERNEL_INLINE void decode(const std::uint32_t* words, std::int64_t count, float s, float b, float* out) {
    decodeWordsAvx2<Bits>(words, count, s, b, out);
  }
};

}  // namespace
}  // namespace tessary::gemma4

#include "Gemma4/Ops/QuantizedKernelBodies.h"
#include "Gemma4/Ops/QuantizedInt8Avx2.h"

namespace tessary::gemma4 {
namespace {

constexpr QuantizedKernels withInt8Input(QuantizedKernels k) {
  k.prepareInt8Input = &prepareInt8Input;
  k.gemvRowsInt8 = &gemvRowsInt8;
  return k;
}

}  // namespace
}  // namespace tessary::gemma4

#undef TESSARY_KERNEL_INLINE
#pragma GCC pop_options

namespace tessary::gemma4 {

// A constant table: nothing of the wide set runs until a kernel is called.
const QuantizedKernels* avx2QuantizedKernels() {
  static constexpr QuantizedKernels kernels = withInt8Input(kernelTable<Avx2Vectors>(KernelIsa::avx2));
  return &kernels;
}

}  // namespace tessary::gemma4

#else

namespace tessary::gemma4 {
const QuantizedKernels* avx2QuantizedKernels() { return nullptr; }
}  // namespace tessary::gemma4

#endif
