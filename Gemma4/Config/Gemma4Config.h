// The top-level record of a standard Gemma 4 "config.json": the text
// configuration (nested, or the file itself when flat), the optional tower
// configurations and the special token ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"
#include "Gemma4/Config/Gemma4TextConfig.h"
#include "Gemma4/Config/Gemma4TowerConfigs.h"

namespace tessary::gemma4 {

struct Gemma4Config {
  std::string modelType;
  Gemma4TextConfig textConfig;
  std::optional<Gemma4VisionConfig> visionConfig{};
  std::optional<Gemma4AudioConfig> audioConfig{};
  std::int64_t imageTokenId = 258880;
  std::int64_t audioTokenId = 258881;
  std::int64_t videoTokenId = 258884;
  std::int64_t boiTokenId = 255999;
  std::int64_t eoiTokenId = 258882;
  std::int64_t boaTokenId = 256000;
  std::int64_t eoaTokenId = 258883;
  std::int64_t visionSoftTokensPerImage = 280;
  bool tieWordEmbeddings = true;

  bool operator==(const Gemma4Config&) const = default;

  // Always writes the text configuration nested under "text_config".
  json::Json toJson() const;
  // A tower configuration that is present but does not decode is dropped
  // with one line on standard error; the text part has no such fallback.
  static Gemma4Config fromJson(const json::Decoder& decoder);
};

}  // namespace tessary::gemma4
