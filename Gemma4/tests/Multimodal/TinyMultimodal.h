// Tiny configurations of the multimodal models for tests: a two-layer text
// stack with per-layer inputs over a 300-token vocabulary whose placeholder
// ids sit at its top, a vision tower of 16 wide with 4 soft tokens per
// 16 x 16 image, and an audio tower of 16 wide in 2 layers with chunks of 4.
#pragma once

#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/Config/Gemma4UnifiedConfig.h"

namespace tessary::gemma4::testing_tiny {

inline constexpr std::int64_t kImage = 290;
inline constexpr std::int64_t kAudio = 291;
inline constexpr std::int64_t kVideo = 292;
inline constexpr std::int64_t kBoa = 295;
inline constexpr std::int64_t kEoa = 296;

inline Gemma4TextConfig textConfig() {
  Gemma4TextConfig t;
  t.modelType = "gemma4_text";
  t.hiddenSize = 32;
  t.numHiddenLayers = 2;
  t.intermediateSize = 64;
  t.numAttentionHeads = 2;
  t.headDim = 16;
  t.numKeyValueHeads = 1;
  t.vocabSize = 300;
  t.hiddenSizePerLayerInput = 4;
  t.vocabSizePerLayerInput = 300;
  t.slidingWindow = 8;
  t.slidingWindowPattern = 2;
  return t;
}

inline Gemma4VisionConfig visionConfig() {
  Gemma4VisionConfig c;
  c.hiddenSize = 16;
  c.intermediateSize = 32;
  c.numHiddenLayers = 1;
  c.numAttentionHeads = 2;
  c.numKeyValueHeads = 2;
  c.headDim = 8;
  c.patchSize = 4;
  c.poolingKernelSize = 2;
  c.positionEmbeddingSize = 8;
  c.defaultOutputLength = 4;
  return c;
}

inline Gemma4AudioConfig audioConfig() {
  Gemma4AudioConfig c;
  c.hiddenSize = 16;
  c.numAttentionHeads = 2;
  c.numHiddenLayers = 2;
  c.subsamplingConvChannels = {8, 4};
  c.convKernelSize = 3;
  c.attentionChunkSize = 4;
  c.attentionContextLeft = 5;
  c.attentionContextRight = 0;
  c.attentionLogitCap = 5.0f;
  c.outputProjDims = 12;
  return c;
}

inline Gemma4Config config(bool vision = true, bool audio = true) {
  Gemma4Config c;
  c.modelType = "gemma4";
  c.textConfig = textConfig();
  if (vision) c.visionConfig = visionConfig();
  if (audio) c.audioConfig = audioConfig();
  c.imageTokenId = kImage;
  c.audioTokenId = kAudio;
  c.videoTokenId = kVideo;
  c.boaTokenId = kBoa;
  c.eoaTokenId = kEoa;
  return c;
}

inline Gemma4UnifiedConfig unifiedConfig() {
  Gemma4UnifiedConfig c;
  c.textConfig = textConfig();
  c.textConfig.hiddenSizePerLayerInput = 0;
  c.textConfig.vocabSizePerLayerInput = 0;
  Gemma4UnifiedVisionConfig v;
  v.modelPatchSize = 2;  // patches of 12 values
  v.mmEmbedDim = 8;
  v.outputProjDims = 8;
  v.mmPosembSize = 6;
  c.visionConfig = v;
  Gemma4UnifiedAudioConfig a;
  a.audioEmbedDim = a.hiddenSize = a.outputProjDims = 6;
  c.audioConfig = a;
  c.imageTokenId = kImage;
  c.audioTokenId = kAudio;
  c.videoTokenId = kVideo;
  c.boaTokenId = kBoa;
  c.eoaTokenId = kEoa;
  return c;
}

}  // namespace tessary::gemma4::testing_tiny
