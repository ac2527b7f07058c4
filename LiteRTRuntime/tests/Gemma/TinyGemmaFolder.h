// A tiny random Gemma 4 model folder written by the tests: config.json, the
// weights as safetensors and a byte-fallback BPE tokenizer.json with the turn
// markers as special tokens.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Core/Json/Coding.h"
#include "Core/Json/Json.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/Tokenizer/TinyTokenizerJson.h"

namespace tessary::litert::testing {

inline const char* kTinyGemmaConfig = R"({"model_type": "gemma4",
  "text_config": {"model_type": "gemma4_text", "hidden_size": 32, "num_hidden_layers": 2,
  "intermediate_size": 64, "num_attention_heads": 2, "head_dim": 16, "num_key_value_heads": 1,
  "vocab_size": 300, "sliding_window": 8, "sliding_window_pattern": 2}})";

// Writes the folder once per process under the temporary folder; returns it.
inline std::filesystem::path writeTinyGemmaFolder(std::uint64_t seed) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() /
                          ("tessary-tiny-gemma-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "config.json") << kTinyGemmaConfig;
  std::ofstream(folder / "tokenizer.json") << gemma4::tinyTokenizerJson();
  const gemma4::Gemma4TextConfig config = json::decodeText<gemma4::Gemma4Config>(kTinyGemmaConfig).textConfig;
  std::vector<gemma4::StoredTensor> stored;
  for (const auto& [key, tensor] : gemma4::randomTextWeights(config, {seed, std::nullopt, 32})) {
    stored.push_back({key, tensor});
  }
  gemma4::writeModelWeights(folder, stored, 64 << 20);
  return folder;
}

}  // namespace tessary::litert::testing
