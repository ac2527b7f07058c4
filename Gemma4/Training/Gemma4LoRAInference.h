// A trained adapter folder ("adapter_config.json" and "adapters.safetensors")
// put to use on a trainable model: attached with its weights, fused into
// the base weights, or taken off again.
#pragma once

#include <filesystem>

#include "Gemma4/Tensors/SafeTensors.h"
#include "Gemma4/Training/AdapterConfiguration.h"
#include "Gemma4/Training/TrainableGemma4.h"

namespace tessary::gemma4 {

inline constexpr const char* kAdapterConfigFile = "adapter_config.json";
inline constexpr const char* kAdapterWeightsFile = "adapters.safetensors";

struct AdapterFolder {
  AdapterConfiguration configuration;
  TensorMap weights;

  // Throws the file system's error for a missing file, json::DecodingError
  // for a configuration that does not decode, TessaryError for a malformed
  // weights file.
  static AdapterFolder read(const std::filesystem::path& folder);
};

struct Gemma4LoRAInference {
  Gemma4LoRAInference() = delete;
  // The folder is read before the model is touched. Weights that fit no
  // adapter layer, or adapter layers left without weights, are TessaryErrors
  // (the adapter layers are attached by then).
  static void loadAdapter(TrainableGemma4Model& model, const std::filesystem::path& folder);
  // As load, then every adapter layer becomes an ordinary layer.
  static void fuseAdapter(TrainableGemma4Model& model, const std::filesystem::path& folder);
  // Restores the wrapped layers of the folder's last "num_layers" layers.
  static void unloadAdapter(TrainableGemma4Model& model, const std::filesystem::path& folder);

  // A sanitised weight table with the adapter fused in, keyed as the
  // checkpoint, for a runtime model's loadWeights: how the inference
  // runtime, which holds no adapter layers, takes a trained adapter.
  // Without `requantize` the adapted projections of a quantised base stay
  // float, so the table computes what the unfused adapter does.
  static TensorMap fusedWeights(const Gemma4TextConfig& config, const TensorMap& weights, int groupSize,
                                const std::filesystem::path& folder, bool requantize = true);
};

}  // namespace tessary::gemma4
