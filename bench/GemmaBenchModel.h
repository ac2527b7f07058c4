// A mid-size random Gemma 4 model laid out as the engine's pinned hub
// snapshot in a temporary folder, so the live engine loads it through the
// real runtime without a download. Every pinned file is present at its
// pinned size: JSON files are padded with trailing white space, the two
// weight shards are extended with zeros after their data (sparse on disk),
// and the remaining files hold white space only.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Json/Coding.h"
#include "Core/Json/Json.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/Tokenizer/TinyTokenizerJson.h"
#include "Inference/Hub/PinnedHubModel.h"

namespace tessary::bench {

// Hidden 512, 8 layers (three sliding then one full, twice), 8 query heads
// and 2 key-value heads of width 64, MLP width 2048, a vocabulary of 4096;
// float32, about 30 M parameters.
inline constexpr std::int64_t kBenchVocabulary = 4096;
inline const char* kBenchGemmaConfig = R"({"model_type": "gemma4",
  "text_config": {"model_type": "gemma4_text", "hidden_size": 512, "num_hidden_layers": 8,
  "intermediate_size": 2048, "num_attention_heads": 8, "head_dim": 64, "num_key_value_heads": 2,
  "vocab_size": 4096, "sliding_window": 512, "sliding_window_pattern": 4}})";

namespace bench_model_detail {

inline std::int64_t pinnedSize(const inference::PinnedHubModel& pin, const std::string& name) {
  auto found = pin.requiredFiles.find(name);
  if (found == pin.requiredFiles.end()) throw std::runtime_error("the pinned model lists no " + name);
  return found->second;
}

// `text` followed by spaces up to the pinned size of `name`.
inline void writePadded(const inference::PinnedHubModel& pin, const std::filesystem::path& folder,
                        const std::string& name, std::string text) {
  const auto size = static_cast<std::size_t>(pinnedSize(pin, name));
  if (text.size() > size) throw std::runtime_error(name + " is larger than its pinned size");
  text.resize(size, ' ');
  std::ofstream out(folder / name, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
}

}  // namespace bench_model_detail

// Writes the snapshot of `pin` under `hubCacheRoot` and returns its folder.
inline std::filesystem::path writeBenchGemmaSnapshot(const inference::PinnedHubModel& pin,
                                                     const std::filesystem::path& hubCacheRoot,
                                                     std::uint64_t seed) {
  namespace fs = std::filesystem;
  using bench_model_detail::pinnedSize;
  using bench_model_detail::writePadded;
  const fs::path folder = pin.snapshotFolder(hubCacheRoot);
  fs::create_directories(folder);

  const gemma4::Gemma4TextConfig config =
      json::decodeText<gemma4::Gemma4Config>(kBenchGemmaConfig).textConfig;
  std::vector<gemma4::StoredTensor> halves[2];
  std::size_t index = 0;
  for (const auto& [key, tensor] : gemma4::randomTextWeights(config, {seed, std::nullopt, 64})) {
    halves[index++ % 2].push_back({key, tensor});
  }

  // Each half as one shard under its pinned name, listed in the index.
  json::Json weightMap = json::Json::object();
  for (int shard = 0; shard < 2; ++shard) {
    const std::string name = "model-0000" + std::to_string(shard + 1) + "-of-00002.safetensors";
    const fs::path scratch = folder / (".shard-" + std::to_string(shard));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    gemma4::writeModelWeights(scratch, halves[shard], std::uint64_t{1} << 40);
    fs::rename(scratch / "model.safetensors", folder / name);
    fs::remove_all(scratch);
    if (static_cast<std::int64_t>(fs::file_size(folder / name)) > pinnedSize(pin, name)) {
      throw std::runtime_error(name + " is larger than its pinned size");
    }
    fs::resize_file(folder / name, static_cast<std::uintmax_t>(pinnedSize(pin, name)));
    for (const auto& stored : halves[shard]) weightMap[stored.name] = name;
  }
  json::Json weightIndex = {{"metadata", json::Json::object()}, {"weight_map", weightMap}};

  writePadded(pin, folder, "config.json", kBenchGemmaConfig);
  writePadded(pin, folder, "tokenizer.json", gemma4::tinyTokenizerJson(kBenchVocabulary));
  writePadded(pin, folder, std::string(gemma4::kSafeTensorsIndexFile), weightIndex.dump());
  for (const auto& [name, size] : pin.requiredFiles) {
    if (!fs::exists(folder / name)) writePadded(pin, folder, name, name.ends_with(".json") ? "{}" : "");
  }
  return folder;
}

}  // namespace tessary::bench
