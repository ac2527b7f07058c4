// The conformer blocks' self-attention: local and chunked. Frames are cut
// into blocks of `chunkSize` queries; each block attends to a window of
// `contextSize` keys around it, so a frame sees at most `maxPastHorizon`
// frames before it and `maxFutureHorizon` after it. Relative positions enter
// through a learned projection of sinusoidal distance embeddings.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>

#include "Gemma4/Audio/ClippableLinear.h"
#include "Gemma4/Config/Gemma4TowerConfigs.h"
#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

namespace audio_blocks {

// a [B, T, ...] -> [B, ceil(T / W), W, ...], the time axis zero-padded at its end.
at::Tensor convertToBlock(const at::Tensor& a, std::int64_t chunkSize);
// a [B, T, ...] -> [B, ceil(T / W), C, ...] with C = W + P + F: window u
// covers frames uW - P ... uW + W + F - 1, frames outside [0, T) read as zero
// (false for a boolean input).
at::Tensor extractBlockContext(const at::Tensor& a, std::int64_t chunkSize, std::int64_t maxPast,
                               std::int64_t maxFuture);
// g [B, N, U, W, L] -> [B, N, U, W, C]: out[.., w, c] = g[.., w, c - w] when
// 0 <= c - w < L, else 0 (needs C >= L + W - 2, which the attention window
// always satisfies: C = W + P + F with L = P + 1).
at::Tensor relativeShift(const at::Tensor& g, std::int64_t contextSize);
// Boolean [W, W + P + F], true at (w, c) exactly when w <= c <= w + P + F.
at::Tensor makeCausalValidMask(std::int64_t chunkSize, std::int64_t maxPast, std::int64_t maxFuture);

}  // namespace audio_blocks

class AudioAttention {
 public:
  // Throws TessaryError::unsupported when the hidden size does not split
  // into the heads or the window sizes are not positive.
  AudioAttention(const Gemma4AudioConfig& config, const WeightReader& weights);

  // x [B, T, hidden]; mask [B, T] true at padding frames; causalValidMask
  // [chunkSize, contextSize]; positionEmbeddings [maxPastHorizon + 1, hidden].
  // Returns [B, T, hidden] float32, through "post".
  at::Tensor operator()(const at::Tensor& x, const at::Tensor& mask, const at::Tensor& causalValidMask,
                        const at::Tensor& positionEmbeddings) const;

  std::int64_t numHeads() const { return numHeads_; }
  std::int64_t headDim() const { return headDim_; }
  std::int64_t chunkSize() const { return chunkSize_; }
  std::int64_t maxPastHorizon() const { return maxPastHorizon_; }
  std::int64_t maxFutureHorizon() const { return maxFutureHorizon_; }
  std::int64_t contextSize() const { return contextSize_; }
  float qScale() const { return qScale_; }
  static constexpr float kScale = 1.8946360f;  // softplus(1) / softplus(0)

 private:
  std::int64_t numHeads_;
  std::int64_t hiddenSize_;
  std::int64_t headDim_;
  std::int64_t chunkSize_;
  std::int64_t maxFutureHorizon_;
  std::int64_t maxPastHorizon_;
  std::int64_t contextSize_;
  float invalidLogitsValue_;
  float softcap_;
  float qScale_;
  ClippableLinear qProj_;
  ClippableLinear kProj_;
  ClippableLinear vProj_;
  ClippableLinear post_;
  Linear relativeKProj_;
  at::Tensor perDimScale_;
};

}  // namespace tessary::gemma4
