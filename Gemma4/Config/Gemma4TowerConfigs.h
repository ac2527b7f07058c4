// Configurations of the audio and vision towers nested in a standard Gemma 4
// "config.json".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Gemma4/Config/AnyCodable.h"

namespace tessary::gemma4 {

struct Gemma4AudioConfig {
  std::int64_t hiddenSize = 1024;
  std::int64_t numHiddenLayers = 12;
  std::int64_t numAttentionHeads = 8;
  std::string hiddenAct = "silu";  // kept for round trips; the tower always uses SiLU
  std::vector<std::int64_t> subsamplingConvChannels{128, 32};
  std::int64_t convKernelSize = 5;
  float residualWeight = 0.5f;
  std::int64_t attentionChunkSize = 12;
  std::int64_t attentionContextLeft = 13;
  std::int64_t attentionContextRight = 0;
  float attentionLogitCap = 50.0f;
  float attentionInvalidLogitsValue = -1e9f;
  bool useClippedLinears = true;  // kept for round trips; the audio projections always clip
  float rmsNormEps = 1e-6f;
  float gradientClipping = 1e10f;
  std::optional<std::int64_t> outputProjDims = 1536;  // none: no output projection

  // The sizes of the released audio tower.
  static const Gemma4AudioConfig& defaults();

  std::int64_t maxPastHorizon() const { return attentionContextLeft - 1 > 0 ? attentionContextLeft - 1 : 0; }
  std::int64_t contextSize() const { return maxPastHorizon() + attentionChunkSize + attentionContextRight; }

  bool operator==(const Gemma4AudioConfig&) const = default;

  json::Json toJson() const;
  static Gemma4AudioConfig fromJson(const json::Decoder& decoder);
};

struct Gemma4VisionConfig {
  std::string modelType = "gemma4_vision";
  std::int64_t hiddenSize = 768;
  std::int64_t intermediateSize = 3072;
  std::int64_t numHiddenLayers = 16;
  std::int64_t numAttentionHeads = 12;
  std::int64_t numKeyValueHeads = 12;
  std::int64_t headDim = 64;
  std::int64_t globalHeadDim = 64;
  float rmsNormEps = 1e-6f;
  std::int64_t maxPositionEmbeddings = 131072;
  std::int64_t patchSize = 16;
  std::int64_t poolingKernelSize = 3;
  std::int64_t positionEmbeddingSize = 10240;
  std::int64_t defaultOutputLength = 280;
  bool useClippedLinears = true;
  bool standardize = false;
  std::optional<std::map<std::string, AnyCodable>> ropeParameters{};

  // The sizes of the released vision tower.
  static const Gemma4VisionConfig& defaults();

  // "rope_theta" of the free-form parameters when it is a number or a
  // boolean; 100 otherwise.
  float ropeTheta() const;
  std::int64_t maxPatches() const { return defaultOutputLength * poolingKernelSize * poolingKernelSize; }

  bool operator==(const Gemma4VisionConfig&) const = default;

  json::Json toJson() const;
  static Gemma4VisionConfig fromJson(const json::Decoder& decoder);
};

}  // namespace tessary::gemma4
