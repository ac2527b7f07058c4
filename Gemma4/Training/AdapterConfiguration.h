// An adapter run's configuration, as "adapter_config.json" holds it:
// {"num_layers", "fine_tune_type" ("lora" or "dora"), "lora_parameters":
// {"rank", "scale", optional "keys"}}. Tensor-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Json/Decoder.h"
#include "Core/Json/Json.h"

namespace tessary::gemma4 {

enum class AdapterType { lora, dora };

struct AdapterConfiguration {
  std::int64_t numLayers = 0;
  AdapterType fineTuneType = AdapterType::lora;
  std::int64_t rank = 8;
  float scale = 20.0f;
  // Projection paths inside a decoder layer ("self_attn.q_proj"); none
  // means the model's default projections.
  std::optional<std::vector<std::string>> keys{};

  bool operator==(const AdapterConfiguration&) const = default;

  json::Json toJson() const;
  // Fails with json::DecodingError for a missing member or an unknown type.
  static AdapterConfiguration fromJson(const json::Decoder& decoder);
};

// The shortest decimal text that reads back as the same 32-bit float ("0.1", "20", "1e-05").
std::string shortestFloatText(float value);

}  // namespace tessary::gemma4
