// The kernels for AVX-512 (F, BW, VL): sixteen lanes, thirty-two registers.
// Only this file's own functions are built for the set (the pragma follows
// every library header); the row decoder is the AVX2 one.
#include <cstdint>

#include "Gemma4/Ops/QuantizedKernels.h"

#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics start from self-initialised "undefined"
// registers, which its own warnings then flag at every use.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx2,fma")

#include "Gemma4/Ops/QuantizedDecodeAvx2.h"

#define TESSARY_KERNEL_INLINE __attribute__((always_inline)) static inline

namespace tessary::gemma4 {
namespace {

struct Avx512Vectors {
  static constexpr int kLanes = 16;
  static constexpr int kTileRows = 4;
  static constexpr int kTileCols = 4;
  using F = __m512;
  using I = __m512i;

  TESSARY_KERNEL_INLINE F zero() { return _mm512_setzero_ps(); }
  TESSARY_KERNEL_INLINE F set1(float v) { return _mm512_set1_ps(v); }
  TESSARY_KERNEL_INLINE F load(const float* p) { return _mm512_loadu_ps(p); }
  TESSARY_KERNEL_INLINE F fma(F a, F b, F c) { return _mm512_fmadd_ps(a, b, c); }
  TESSARY_KERNEL_INLINE F add(F a, F b) { return _mm512_add_ps(a, b); }
  TESSARY_KERNEL_INLINE float sum(F v) {
    const __m256 half = _mm256_add_ps(_mm512_castps512_ps256(v),
                                      _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)));
    const __m128 quarter = _mm_add_ps(_mm256_castps256_ps128(half), _mm256_extractf128_ps(half, 1));
    const __m128 pair = _mm_add_ps(quarter, _mm_movehl_ps(quarter, quarter));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
  }
  TESSARY_KERNEL_INLINE I loadWords(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
  TESSARY_KERNEL_INLINE I loadWordsPartial(const std::uint32_t* p, int count) {
    return _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << count) - 1), p);
  }
  TESSARY_KERNEL_INLINE I andMask(I w, std::uint32_t mask) {
    return _mm512_and_si512(w, _mm512_set1_epi32(static_cast<int>(mask)));
  }
  template <int Shift>
  TESSARY_KERNEL_INLINE I shiftDown(I w) {
    return _mm512_srli_epi32(w, Shift);
  }
  TESSARY_KERNEL_INLINE F toFloat(I q) { return _mm512_cvtepi32_ps(q); }
  TESSARY_KERNEL_INLINE F expandScales(const float* s, std::int64_t wordsPerGroup) {
    if (wordsPerGroup == 8) {
      const __m128 two = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(s)));
      return _mm512_permutexvar_ps(_mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1),
                                   _mm512_castps128_ps512(two));
    }
    if (wordsPerGroup == 4) {
      return _mm512_permutexvar_ps(_mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
                                   _mm512_castps128_ps512(_mm_loadu_ps(s)));
    }
    // Two words a group (2-bit codes in groups of 32).
    return _mm512_permutexvar_ps(_mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7),
                                 _mm512_castps256_ps512(_mm256_loadu_ps(s)));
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
const QuantizedKernels* avx512QuantizedKernels() {
  static constexpr QuantizedKernels kernels = withInt8Input(kernelTable<Avx512Vectors>(KernelIsa::avx512));
  return &kernels;
}

}  // namespace tessary::gemma4

#else

namespace tessary::gemma4 {
const QuantizedKernels* avx512QuantizedKernels() { return nullptr; }
}  // namespace tessary::gemma4

#endif
