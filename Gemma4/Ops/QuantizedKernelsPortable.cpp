// The portable kernels: four-lane vectors through the compiler's generic
// vector extension (SSE2 on x86-64, NEON on arm64), no fused multiply-add.
#include <cstdint>
#include <cstring>

#include "Gemma4/Ops/QuantizedKernels.h"

namespace tessary::gemma4 {
namespace {

struct PortableVectors {
  static constexpr int kLanes = 4;
  static constexpr int kTileRows = 4;
  static constexpr int kTileCols = 3;
  using F = float __attribute__((vector_size(16)));
  using I = std::uint32_t __attribute__((vector_size(16)));
  using SignedI = std::int32_t __attribute__((vector_size(16)));

  static F zero() { return F{0, 0, 0, 0}; }
  static F set1(float v) { return F{v, v, v, v}; }
  static F load(const float* p) {
    F v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static F fma(F a, F b, F c) { return a * b + c; }
  static F add(F a, F b) { return a + b; }
  static float sum(F v) { return (v[0] + v[1]) + (v[2] + v[3]); }
  static I loadWords(const std::uint32_t* p) {
    I v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static I loadWordsPartial(const std::uint32_t* p, int count) {
    I v = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) v[i] = p[i];
    return v;
  }
  static I andMask(I w, std::uint32_t mask) { return w & mask; }
  template <int Shift>
  static I shiftDown(I w) {
    return w >> Shift;
  }
  static F toFloat(I q) { return __builtin_convertvector(reinterpret_cast<SignedI>(q), F); }
  static F expandScales(const float* s, std::int64_t wordsPerGroup) {
    F v;
    for (int l = 0; l < kLanes; ++l) v[l] = s[l / wordsPerGroup];
    return v;
  }
  template <int Bits>
  static void decode(const std::uint32_t* words, std::int64_t count, float s, float b, float* out) {
    constexpr int perWord = 32 / Bits;
    constexpr std::uint32_t mask = (1u << Bits) - 1;
    for (std::int64_t w = 0; w < count; ++w) {
      for (int k = 0; k < perWord; ++k) {
        out[w * perWord + k] = s * static_cast<float>((words[w] >> (Bits * k)) & mask) + b;
      }
    }
  }
};

}  // namespace
}  // namespace tessary::gemma4

#include "Gemma4/Ops/QuantizedKernelBodies.h"

namespace tessary::gemma4 {

const QuantizedKernels& portableQuantizedKernels() {
  static constexpr QuantizedKernels kernels = kernelTable<PortableVectors>(KernelIsa::portable);
  return kernels;
}

}  // namespace tessary::gemma4
