#include "Gemma4/Training/Gemma4LoRADefaults.h"

#include "Core/Text/Text.h"

namespace tessary::gemma4 {

std::string Gemma4LoRADefaults::rawValue(ModelFamily family) {
  switch (family) {
    case ModelFamily::e2b: return "e2b";
    case ModelFamily::e4b: return "e4b";
    case ModelFamily::dense31b: return "dense31b";
    case ModelFamily::a4b: return "a4b";
  }
  return "e2b";
}

std::optional<Gemma4LoRADefaults::ModelFamily> Gemma4LoRADefaults::family(std::string_view raw) {
  for (ModelFamily f : allCases) {
    if (rawValue(f) == raw) return f;
  }
  return std::nullopt;
}

std::int64_t Gemma4LoRADefaults::totalLayers(ModelFamily family) {
  switch (family) {
    case ModelFamily::e2b: return 35;
    case ModelFamily::e4b: return 42;
    case ModelFamily::dense31b: return 50;
    case ModelFamily::a4b: return 34;
  }
  return 0;
}

std::int64_t Gemma4LoRADefaults::defaultNumLayers(ModelFamily family) {
  switch (family) {
    case ModelFamily::e2b: return 8;
    case ModelFamily::e4b: return 12;
    case ModelFamily::dense31b: return 16;
    case ModelFamily::a4b: return 10;
  }
  return 0;
}

Gemma4LoRADefaults::ModelFamily Gemma4LoRADefaults::from(std::string_view modelId) {
  const std::string id = text::lowercased(modelId);
  const auto has = [&](std::string_view marker) { return id.find(marker) != std::string::npos; };
  // The order settles ids carrying several markers.
  if (has("e2b")) return ModelFamily::e2b;
  if (has("e4b")) return ModelFamily::e4b;
  if (has("26b") || has("a4b")) return ModelFamily::a4b;
  if (has("31b")) return ModelFamily::dense31b;
  return ModelFamily::e2b;
}

AdapterConfiguration Gemma4LoRADefaults::configuration(ModelFamily family, std::int64_t rank, float scale,
                                                       std::optional<std::int64_t> numLayers,
                                                       std::optional<std::vector<std::string>> keys, bool useDora) {
  AdapterConfiguration c;
  c.numLayers = numLayers.value_or(defaultNumLayers(family));
  c.fineTuneType = useDora ? AdapterType::dora : AdapterType::lora;
  c.rank = rank;
  c.scale = scale;
  c.keys = std::move(keys);
  return c;
}

}  // namespace tessary::gemma4
