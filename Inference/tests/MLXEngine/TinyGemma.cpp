#include "TinyGemma.h"

#include <ATen/Parallel.h>
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "Core/Json/JsonText.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"

namespace tessary::inference::testmodels {

namespace fs = std::filesystem;

namespace {

json::Json tinyConfig(const TinyModelShape& shape) {
  return json::Json{{"model_type", shape.modelType},  {"hidden_size", 32},
                    {"num_hidden_layers", 4},         {"intermediate_size", 64},
                    {"num_attention_heads", 2},       {"head_dim", 16},
                    {"num_key_value_heads", 1},       {"num_kv_shared_layers", 1},
                    {"vocab_size", shape.vocabulary}, {"sliding_window", shape.slidingWindow},
                    {"sliding_window_pattern", 2}};
}

json::Json tinyTokenizer() {
  json::Json vocab = json::Json::object();
  vocab["<pad>"] = 0;
  vocab["<eos>"] = kTinyEos;
  vocab["<bos>"] = 2;
  for (int byte = 0; byte < 256; ++byte) {
    char name[8];
    std::snprintf(name, sizeof name, "<0x%02X>", byte);
    vocab[name] = kTinyFirstByte + byte;
  }
  json::Json added = json::Json::array();
  const std::vector<std::pair<std::string, std::int64_t>> specials{
      {"<pad>", 0},     {"<eos>", kTinyEos},         {"<bos>", 2},
      {"<|turn>", 259}, {"<turn|>", kTinyEndOfTurn}, {"<|think|>", 261}};
  for (const auto& [content, id] : specials)
    added.push_back({{"id", id}, {"content", content}, {"special", true}});
  return json::Json{
      {"added_tokens", added},
      {"model",
       {{"type", "BPE"}, {"byte_fallback", true}, {"vocab", vocab}, {"merges", json::Json::array()}}}};
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

void useOneComputeThread() {
  at::set_num_threads(1);
  // The BLAS library keeps a thread pool of its own, reached without a link-time dependency.
  using SetThreads = void (*)(int);
  if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"))) set(1);
}

void writeTinyGemma(const fs::path& folder, const TinyModelShape& shape) {
  fs::create_directories(folder);
  const json::Json config = tinyConfig(shape);
  writeText(folder / "config.json", config.dump());
  writeText(folder / "generation_config.json",
            json::Json{{"eos_token_id", {kTinyEos, kTinyEndOfTurn}}}.dump());
  writeText(folder / "tokenizer.json", tinyTokenizer().dump());
  const gemma4::Gemma4TextConfig text = json::decode<gemma4::Gemma4Config>(config).textConfig;
  std::vector<gemma4::StoredTensor> stored;
  for (const auto& [key, tensor] : gemma4::randomTextWeights(text, {shape.seed, std::nullopt, 64})) {
    stored.push_back({key, tensor, std::nullopt});
  }
  gemma4::writeModelWeights(folder, stored, 64u << 20);
}

PinnedHubModel pinOfFolder(const fs::path& folder, std::string repo, std::string revision) {
  PinnedHubModel pin{std::move(repo), std::move(revision), {}};
  for (const auto& entry : fs::directory_iterator(folder)) {
    pin.requiredFiles[entry.path().filename().string()] = static_cast<std::int64_t>(entry.file_size());
  }
  return pin;
}

void placeInHubCache(const fs::path& folder, const PinnedHubModel& pin, const fs::path& hubCacheRoot) {
  const fs::path snapshot = pin.snapshotDirectory(hubCacheRoot);
  fs::create_directories(snapshot);
  fs::copy(folder, snapshot, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
}

}  // namespace tessary::inference::testmodels
