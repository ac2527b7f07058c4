// A tiny Gemma 4 model folder written by a test: configuration, random
// weights and a tokenizer whose every id decodes to readable text or a byte.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Core/Json/JsonText.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"

namespace tessary::gemma4::testing {

inline std::string tinyConfig(const std::string& extraText = "") {
  return R"({"model_type": "gemma4", "text_config": {"model_type": "gemma4_text", "hidden_size": 32,
  "num_hidden_layers": 2, "intermediate_size": 64, "num_attention_heads": 2, "head_dim": 16,
  "num_key_value_heads": 1, "vocab_size": 512, "sliding_window": 8, "sliding_window_pattern": 2)" + extraText + "}}";
}

// Ids 3 to 199 decode to two letters, 200 to 455 are byte fallbacks.
inline std::string tokenizerJson() {
  json::Value vocab{{"<pad>", 0}, {"<eos>", 1}, {"<bos>", 2}};
  for (int id = 3; id < 200; ++id)
    if (id != 50 && id != 106) vocab[std::string(1, char('a' + id % 26)) + char('a' + id / 26)] = id;
  for (int byte = 0; byte < 256; ++byte) {
    char name[8];
    std::snprintf(name, sizeof name, "<0x%02X>", byte);
    vocab[name] = 200 + byte;
  }
  vocab["<start_of_turn>"] = 106;
  vocab["<end_of_turn>"] = 50;
  json::Value tokenizer{{"added_tokens", json::Value::array({{{"id", 2}, {"content", "<bos>"}, {"special", true}},
                                                            {{"id", 1}, {"content", "<eos>"}, {"special", true}},
                                                            {{"id", 106}, {"content", "<start_of_turn>"}, {"special", true}},
                                                            {{"id", 50}, {"content", "<end_of_turn>"}, {"special", true}}})},
                        {"model", {{"type", "BPE"}, {"byte_fallback", true}, {"vocab", vocab}, {"merges", json::Value::array()}}}};
  return tokenizer.dump();
}

// A random two-layer model (sliding, then full attention, window 8) over a
// 512-token vocabulary; `extraText` adds members to the text configuration.
inline std::filesystem::path writeTinyModel(const std::filesystem::path& folder, const std::string& extraText = "",
                                            std::uint64_t seed = 7) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  std::ofstream(folder / "config.json") << tinyConfig(extraText);
  std::ofstream(folder / "tokenizer.json") << tokenizerJson();
  const auto config = json::decode<Gemma4Config>(json::parse(tinyConfig(extraText))).textConfig;
  std::vector<StoredTensor> stored;
  for (const auto& [key, tensor] : randomTextWeights(config, {seed, std::nullopt, 32}))
    stored.push_back({key, tensor, std::nullopt});
  writeModelWeights(folder, stored, 16 << 20);
  return folder;
}

}  // namespace tessary::gemma4::testing
