#include "Gemma4/Text/WeightSanitizer.h"

#include <string>
#include <string_view>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {
namespace {

bool contains(std::string_view key, std::string_view part) {
  return key.find(part) != std::string_view::npos;
}

bool containsAny(std::string_view key, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (contains(key, part)) return true;
  }
  return false;
}

std::string replacedAll(std::string key, std::string_view from, std::string_view to) {
  for (std::size_t at = key.find(from); at != std::string::npos; at = key.find(from, at + to.size())) {
    key.replace(at, from.size(), to);
  }
  return key;
}

bool dropped(const std::string& key, bool hasVision, bool hasAudio, bool useClippedLinears) {
  if (containsAny(key, {"input_max", "input_min", "output_max", "output_min"})) {
    // Clipping bounds live only where the layers clip: the audio tower always, the vision tower on request.
    const bool vision = contains(key, "vision_tower");
    const bool kept = (vision && useClippedLinears) || (!vision && contains(key, "audio_tower"));
    if (!kept) return true;
  }
  if (contains(key, "rotary_emb")) return true;
  if (contains(key, ".rope.") && key.ends_with(".freqs")) return true;
  if (!hasAudio && containsAny(key, {"audio_tower", "embed_audio", "audio_embedder"})) return true;
  if (!hasVision && containsAny(key, {"vision_tower", "embed_vision", "vision_embedder"})) return true;
  return false;
}

}  // namespace

bool WeightSanitizer::isGoogleFormat(const TensorMap& weights) {
  for (const auto& [key, tensor] : weights) {
    if (key.starts_with("model.")) return true;
  }
  return false;
}

TensorMap WeightSanitizer::sanitize(const TensorMap& weights, bool hasVision, bool hasAudio,
                                    bool useClippedLinears) {
  const bool google = isGoogleFormat(weights);
  TensorMap result;
  for (const auto& [original, tensor] : weights) {
    if (dropped(original, hasVision, hasAudio, useClippedLinears)) continue;
    std::string key = original;
    if (key.starts_with("model.")) key.erase(0, 6);
    if (key.starts_with("language_model.") && !key.starts_with("language_model.model.")) {
      key = "language_model.model." + key.substr(std::string_view("language_model.").size());
    }
    at::Tensor value = tensor;
    if (google && contains(key, ".conv") && key.ends_with(".weight")) {
      if (value.dim() == 4) value = value.permute({0, 2, 3, 1}).contiguous();
      if (value.dim() == 3) value = value.permute({0, 2, 1}).contiguous();
    }
    if (key.ends_with(".experts.down_proj")) {
      key = replacedAll(key, ".experts.down_proj", ".experts.switch_glu.down_proj.weight");
    }
    if (key.ends_with(".experts.gate_up_proj")) {
      if (value.dim() < 2)
        throw TessaryError::invalidInput("the fused expert tensor \"" + original + "\" has no rows to split");
      const std::int64_t rows = value.size(-2);
      const std::int64_t half = rows / 2;
      result[replacedAll(key, ".experts.gate_up_proj", ".experts.switch_glu.gate_proj.weight")] =
          value.slice(-2, 0, half);
      result[replacedAll(key, ".experts.gate_up_proj", ".experts.switch_glu.up_proj.weight")] =
          value.slice(-2, half, rows);
      continue;
    }
    result[key] = value;
  }
  return result;
}

}  // namespace tessary::gemma4
