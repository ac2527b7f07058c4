// Per-family defaults for adapter fine-tuning: the four Gemma 4 families,
// their layer counts, how many last layers get adapters by default, the
// family of a repository id and the adapter configuration of a run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Gemma4/Training/AdapterConfiguration.h"

namespace tessary::gemma4 {

struct Gemma4LoRADefaults {
  Gemma4LoRADefaults() = delete;

  enum class ModelFamily { e2b, e4b, dense31b, a4b };
  static constexpr std::array<ModelFamily, 4> allCases{ModelFamily::e2b, ModelFamily::e4b, ModelFamily::dense31b,
                                                      ModelFamily::a4b};

  static std::string rawValue(ModelFamily family);
  // Exactly the four raw values, case-sensitive.
  static std::optional<ModelFamily> family(std::string_view rawValue);
  static std::int64_t totalLayers(ModelFamily family);
  static std::int64_t defaultNumLayers(ModelFamily family);
  // Every id maps to a family; e2b when no marker is found.
  static ModelFamily from(std::string_view modelId);

  // numLayers when given (0 included), else the family's default.
  static AdapterConfiguration configuration(ModelFamily family, std::int64_t rank, float scale,
                                            std::optional<std::int64_t> numLayers,
                                            std::optional<std::vector<std::string>> keys, bool useDora);
};

}  // namespace tessary::gemma4
