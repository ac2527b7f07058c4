// Scaled dot-product attention with grouped key-value heads, and the mask
// forms it takes.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <optional>

namespace tessary::gemma4 {

// No mask, the causal mode (each of the L queries is one of the last L key
// positions and sees every key up to its own), or an explicit array
// broadcastable to [B, Hq, L, N]: boolean (true = may attend) or additive.
struct AttentionMask {
  enum class Kind { none, causal, array };
  Kind kind = Kind::none;
  at::Tensor values{};

  static AttentionMask none() { return {}; }
  static AttentionMask causal() { return {Kind::causal, {}}; }
  static AttentionMask fromArray(at::Tensor mask) { return {Kind::array, std::move(mask)}; }
};

// Boolean [n, offset + n]: query i stands at position offset + i and sees
// key j when j <= offset + i and, with a window, offset + i - j < window.
at::Tensor causalMask(std::int64_t n, std::int64_t offset, std::optional<std::int64_t> windowSize);

// The mask for n new tokens after `offset` stored ones: none for a single
// token; an array when asked for or when a window shorter than the keys
// must cut them; else the causal mode.
AttentionMask attentionMaskFor(std::int64_t n, std::int64_t offset, std::optional<std::int64_t> windowSize,
                               bool returnArray);

// queries [B, Hq, L, D], keys [B, H, N, D], values [B, H, N, Dv] with Hq a
// multiple of H (query head h reads key-value head h / (Hq / H)); returns
// [B, Hq, L, Dv] in float32. A query that may see no key gets zeros.
at::Tensor scaledDotProductAttention(const at::Tensor& queries, const at::Tensor& keys,
                                     const at::Tensor& values, float scale, const AttentionMask& mask);

}  // namespace tessary::gemma4
