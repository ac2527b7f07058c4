// The text decoder's configuration as read from a Gemma 4 "config.json",
// and the per-layer values every text layer derives from it. Records are
// plain immutable values: decoded once, copied into each model object.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::gemma4 {

// Rotary parameters of one attention kind.
struct RoPEParameters {
  float ropeTheta = 0;
  std::string ropeType;
  std::optional<float> partialRotaryFactor{};

  bool operator==(const RoPEParameters&) const = default;

  json::Json toJson() const;
  static RoPEParameters fromJson(const json::Decoder& decoder);
};

inline constexpr const char* kSlidingAttention = "sliding_attention";
inline constexpr const char* kFullAttention = "full_attention";

struct Gemma4TextConfig {
  std::string modelType;
  std::int64_t hiddenSize = 0;
  std::int64_t numHiddenLayers = 0;
  std::int64_t intermediateSize = 0;
  std::int64_t numAttentionHeads = 0;
  std::int64_t headDim = 0;
  std::int64_t globalHeadDim = 0;  // 0 or less: non-sliding layers use headDim
  float rmsNormEps = 1e-6f;
  std::int64_t vocabSize = 0;
  std::int64_t numKeyValueHeads = 0;
  std::optional<std::int64_t> numGlobalKeyValueHeads{};
  std::int64_t numKvSharedLayers = 0;
  std::int64_t hiddenSizePerLayerInput = 0;  // 0 or less: no per-layer input
  std::int64_t vocabSizePerLayerInput = 0;
  std::int64_t slidingWindow = 512;
  std::int64_t slidingWindowPattern = 5;
  std::int64_t maxPositionEmbeddings = 131072;
  std::optional<std::map<std::string, RoPEParameters>> ropeParameters{};
  float finalLogitSoftcapping = 30.0f;  // 0 or less: no cap
  std::optional<std::vector<std::string>> layerTypes{};
  bool attentionBias = false;  // kept for round trips; projections never have a bias
  bool attentionKEqV = false;
  bool useDoubleWideMlp = false;
  bool enableMoeBlock = false;
  std::optional<std::int64_t> numExperts{};   // readers use 128 when absent
  std::optional<std::int64_t> topKExperts{};  // readers use 8 when absent
  std::int64_t moeIntermediateSize = 0;
  bool tieWordEmbeddings = true;  // kept for round trips; logits always use the token embedding

  bool operator==(const Gemma4TextConfig&) const = default;

  json::Json toJson() const;
  static Gemma4TextConfig fromJson(const json::Decoder& decoder);

  // One attention kind per layer: the explicit list as given, else the
  // repeating pattern of (slidingWindowPattern - 1) sliding layers and one
  // full layer, cut to numHiddenLayers.
  std::vector<std::string> resolvedLayerTypes() const;
  std::int64_t firstKvSharedLayerIdx() const { return numHiddenLayers - numKvSharedLayers; }
  // Any type other than "full_attention" reads the "sliding_attention" entry.
  float ropeTheta(const std::string& layerType) const;
  std::string ropeType(const std::string& layerType) const;
  float fullAttentionPartialRotaryFactor() const;

  // Why a text stack cannot be built from this record (a pattern below 1
  // without explicit layer types, fewer layer types than layers, a shared
  // layer count outside 0 ... numHiddenLayers), or none when it can.
  std::optional<std::string> layoutProblem() const;

 private:
  const RoPEParameters* ropeEntry(const std::string& layerType) const;
};

}  // namespace tessary::gemma4
