// The top-level record of a unified Gemma 4 checkpoint, whose image and audio
// inputs pass through light embedders instead of full towers. Decoded only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Gemma4/Config/Gemma4TextConfig.h"

namespace tessary::gemma4 {

struct Gemma4UnifiedVisionConfig {
  std::string modelType = "gemma4_unified_vision";
  std::int64_t modelPatchSize = 48;
  std::int64_t patchSize = 16;
  std::int64_t poolingKernelSize = 3;
  std::int64_t mmEmbedDim = 3840;
  std::int64_t mmPosembSize = 1120;
  std::int64_t numSoftTokens = 280;
  std::int64_t outputProjDims = 3840;  // mmEmbedDim when absent
  float rmsNormEps = 1e-6f;

  // Length of one flattened RGB patch.
  std::int64_t patchDim() const { return 3 * modelPatchSize * modelPatchSize; }
  std::int64_t maxPatches() const { return numSoftTokens * poolingKernelSize * poolingKernelSize; }

  bool operator==(const Gemma4UnifiedVisionConfig&) const = default;

  json::Json toJson() const;
  static Gemma4UnifiedVisionConfig fromJson(const json::Decoder& decoder);
};

struct Gemma4UnifiedAudioConfig {
  std::string modelType = "gemma4_unified_audio";
  std::int64_t audioEmbedDim = 640;
  std::int64_t audioSamplesPerToken = 640;
  std::int64_t hiddenSize = 640;      // audioEmbedDim when absent
  std::int64_t outputProjDims = 640;  // audioEmbedDim when absent
  float rmsNormEps = 1e-6f;

  bool operator==(const Gemma4UnifiedAudioConfig&) const = default;

  json::Json toJson() const;
  static Gemma4UnifiedAudioConfig fromJson(const json::Decoder& decoder);
};

struct Gemma4UnifiedConfig {
  std::string modelType = "gemma4_unified";
  Gemma4TextConfig textConfig;
  std::optional<Gemma4UnifiedVisionConfig> visionConfig{};
  std::optional<Gemma4UnifiedAudioConfig> audioConfig{};
  std::int64_t imageTokenId = 258880;
  std::int64_t audioTokenId = 258881;
  std::int64_t videoTokenId = 258884;
  std::int64_t boiTokenId = 255999;
  std::int64_t eoiTokenId = 258882;
  std::int64_t boaTokenId = 256000;
  std::int64_t eoaTokenId = 258883;  // "eoa_token_id", else "eoa_token_index"
  std::int64_t visionSoftTokensPerImage = 280;
  std::int64_t visionSoftTokensPerVideoFrame = 70;
  bool tieWordEmbeddings = true;

  bool operator==(const Gemma4UnifiedConfig&) const = default;

  // "text_config" is always nested here, and a faulty tower fails the record.
  static Gemma4UnifiedConfig fromJson(const json::Decoder& decoder);
};

}  // namespace tessary::gemma4
