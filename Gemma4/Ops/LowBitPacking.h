// Low-bit codes packed as a little-endian bit stream in 32-bit words: code i
// takes stream bits i*bits ... i*bits+bits-1, stream bit k is bit k%32 of
// word k/32, and a code may straddle two words. Quantised weights and the
// TurboQuant caches share this layout. libtorch has no uint32, so words are
// held bit for bit in int32 tensors.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>

namespace tessary::gemma4 {

inline std::int64_t packedWidth(std::int64_t length, int bits) {
  return length < 1 || bits < 1 ? 0 : (length * bits + 31) / 32;
}

// Row kernels; `words` must hold packedWidth(length, bits) entries.
inline void packCodes(const std::uint32_t* codes, std::int64_t length, int bits, std::uint32_t* words) {
  const std::uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
  std::uint64_t pending = 0;
  int filled = 0;
  for (std::int64_t i = 0; i < length; ++i) {
    pending |= (codes[i] & mask) << filled;
    filled += bits;
    while (filled >= 32) {
      *words++ = static_cast<std::uint32_t>(pending);
      pending >>= 32;
      filled -= 32;
    }
  }
  if (filled > 0) *words = static_cast<std::uint32_t>(pending);
}

// Decodes `length` codes starting at stream bit 0 of `words`; Out is any
// arithmetic type (floats for the matmul kernels).
template <class Out>
inline void unpackCodes(const std::uint32_t* words, std::int64_t length, int bits, Out* codes) {
  const std::uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
  std::uint64_t pending = 0;
  int available = 0;
  for (std::int64_t i = 0; i < length; ++i) {
    if (available < bits) {
      pending |= static_cast<std::uint64_t>(*words++) << available;
      available += 32;
    }
    codes[i] = static_cast<Out>(pending & mask);
    pending >>= bits;
    available -= bits;
  }
}

// values [..., L] of any integer type (only the low `bits` of each are kept)
// to int32 words [..., packedWidth(L, bits)]; bits < 1 gives [..., 0].
at::Tensor packLowBits(const at::Tensor& values, int bits);

// int32 words [..., W] to int32 codes [..., length]; bits < 1 gives [..., 0].
// Throws TessaryError::invalidInput when W is too narrow for `length` codes.
at::Tensor unpackLowBits(const at::Tensor& packed, int bits, std::int64_t length);

}  // namespace tessary::gemma4
