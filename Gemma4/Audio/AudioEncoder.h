// The Gemma 4 audio tower: log-mel frames in, audio encodings four times
// shorter in time out, zero at padding frames.
#pragma once

#include <ATen/core/Tensor.h>

#include <optional>
#include <utility>
#include <vector>

#include "Gemma4/Audio/AudioSubsampling.h"
#include "Gemma4/Audio/Conformer.h"
#include "Gemma4/Config/Gemma4TowerConfigs.h"
#include "Gemma4/Ops/Linear.h"
#include "Gemma4/Text/WeightReader.h"

namespace tessary::gemma4 {

// Sinusoidal embeddings of the distances a query looks back over.
class AudioRelPositionalEncoding {
 public:
  explicit AudioRelPositionalEncoding(const Gemma4AudioConfig& config);
  // [maxPastHorizon + 1, hidden]: row f describes a key P - f frames before
  // the query; (sin, cos) halves.
  at::Tensor operator()() const;

 private:
  std::int64_t hiddenSize_;
  std::int64_t maxPastHorizon_;
  at::Tensor invTimescales_;  // [1, hidden / 2]
};

class AudioEncoder {
 public:
  // `weights` points at the tower ("audio_tower"). Throws TessaryError for a
  // missing or misshapen weight and for a configuration the tower does not
  // support (other than two sub-sampling convolutions, an odd hidden size,
  // heads that do not split it).
  AudioEncoder(const Gemma4AudioConfig& config, const WeightReader& weights);

  // x [B, T, 128] log-mel frames, audioMelMask [B, T] true at padding ->
  // (encodings [B, T'', D], mask [B, T'']) with T'' = subsampledLength twice
  // and D = outputProjDims when set, else hiddenSize.
  std::pair<at::Tensor, at::Tensor> operator()(const at::Tensor& x, const at::Tensor& audioMelMask) const;

  const Gemma4AudioConfig& config() const { return config_; }
  std::int64_t outputWidth() const;
  // The window mask every block uses: [chunkSize, contextSize], boolean.
  at::Tensor makeCausalValidMask() const;

 private:
  Gemma4AudioConfig config_;
  AudioRelPositionalEncoding relPosEnc_;
  SubSampleConvProjection subsampleConvProjection_;
  std::vector<ConformerBlock> layers_;
  std::optional<Linear> outputProj_;
  std::optional<at::Tensor> outputProjBias_;
};

}  // namespace tessary::gemma4
