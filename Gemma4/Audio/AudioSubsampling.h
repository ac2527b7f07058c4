// The audio tower's front end: two stride-2 convolutions over (time, mel)
// with layer norm and ReLU, then a projection of each frame's mel positions
// and channels into the tower width. Time shrinks four-fold.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "Gemma4/Config/Gemma4TowerConfigs.h"
#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

inline constexpr std::int64_t kAudioMelBands = 128;

// T frames -> floor((T - 1) / 2) + 1: kernel 3, stride 2, one frame of
// padding on each side.
std::int64_t subsampledLength(std::int64_t frames);

class SSCPConvBlock {
 public:
  // `weights` points at "layer<index>": "conv.weight" is stored channels-last
  // [out, 3, 3, in] (the checkpoint's convolution layout; the channels-first
  // [out, in, 3, 3] is accepted too) and "norm.weight" [out].
  SSCPConvBlock(const Gemma4AudioConfig& config, std::int64_t index, const WeightReader& weights);

  // x [B, T, F, in], mask [B, T] -> (x [B, T', F', out], mask [B, T']).
  std::pair<at::Tensor, at::Tensor> operator()(const at::Tensor& x, const at::Tensor& mask) const;

  static constexpr std::int64_t timeStride = 2;

 private:
  at::Tensor convWeight_;  // channels-first [out, in, 3, 3]
  at::Tensor normWeight_;
  float eps_;
};

class SubSampleConvProjection {
 public:
  // Throws TessaryError::unsupported unless there are exactly two
  // convolution channel entries.
  SubSampleConvProjection(const Gemma4AudioConfig& config, const WeightReader& weights);

  // x [B, T, 128], mask [B, T] -> (x [B, T'', hidden], mask [B, T'']).
  std::pair<at::Tensor, at::Tensor> operator()(const at::Tensor& x, const at::Tensor& mask) const;

 private:
  std::vector<SSCPConvBlock> layers_;
  Linear inputProjLinear_;
};

}  // namespace tessary::gemma4
