// The top-level record of an assistant drafter checkpoint: a small Gemma 4
// decoder that proposes tokens for a larger model.
#pragma once

#include <cstdint>
#include <string>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Gemma4/Config/Gemma4TextConfig.h"

namespace tessary::gemma4 {

struct Gemma4AssistantConfig {
  std::string modelType;
  Gemma4TextConfig textConfig;
  std::int64_t backboneHiddenSize = 0;  // hidden width of the model the drafter serves
  std::int64_t numCentroids = 0;
  std::int64_t centroidIntermediateTopK = 0;
  bool useOrderedEmbeddings = false;
  bool tieWordEmbeddings = true;
  std::int64_t imageTokenId = 258880;
  std::int64_t audioTokenId = 258881;
  std::int64_t boiTokenId = 255999;
  std::int64_t eoiTokenId = 258882;
  std::int64_t boaTokenId = 256000;
  std::int64_t eoaTokenId = 258883;

  bool operator==(const Gemma4AssistantConfig&) const = default;

  json::Json toJson() const;
  static Gemma4AssistantConfig fromJson(const json::Decoder& decoder);
};

}  // namespace tessary::gemma4
