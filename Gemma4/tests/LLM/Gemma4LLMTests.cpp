#include <ATen/ops/allclose.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Core/Base/TessaryError.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/LLM/Generation.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;

const char* kConfig = R"({"model_type": "gemma4", "quantization": {"group_size": 32, "bits": 4},
  "text_config": {"model_type": "gemma4_text", "hidden_size": 32, "num_hidden_layers": 4,
  "intermediate_size": 64, "num_attention_heads": 2, "head_dim": 16, "num_key_value_heads": 1,
  "num_kv_shared_layers": 1, "vocab_size": 262144, "sliding_window": 4, "sliding_window_pattern": 3,
  "enable_moe_block": true, "num_experts": 4, "top_k_experts": 2, "moe_intermediate_size": 32}})";

// Byte fallback for everything but "a", "b", "ab" and a space, and two special tokens.
const char* kTokenizer = R"({"added_tokens": [{"id": 2, "content": "<bos>", "special": true},
  {"id": 1, "content": "<eos>", "special": true}, {"id": 106, "content": "<start_of_turn>", "special": true}],
  "model": {"type": "BPE", "byte_fallback": true, "vocab": {"<pad>": 0, "<eos>": 1, "<bos>": 2,
  "a": 300, "b": 301, "ab": 302, "\u2581": 303, "<0x63>": 400, "<0xC3>": 401, "<0xA9>": 402},
  "merges": ["a b"]}})";

class Gemma4Folder : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("gemma4-llm-" + std::to_string(::getpid()));
    fs::remove_all(root);
    Gemma4Registration::registerModelTypes(false);
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path writeFolder(const std::string& name, const TensorMap& weights) {
    const fs::path folder = root / name;
    fs::create_directories(folder);
    std::ofstream(folder / "config.json") << kConfig;
    std::ofstream(folder / "tokenizer.json") << kTokenizer;
    std::vector<StoredTensor> stored;
    for (const auto& [key, tensor] : weights) {
      const bool words = key.size() > 7 && key.substr(key.size() - 7) == ".weight" && tensor.scalar_type() == at::kInt;
      stored.push_back({key, tensor, words ? std::optional<DType>(DType::U32) : std::nullopt});
    }
    writeModelWeights(folder, stored, 16 << 20);
    return folder;
  }

  fs::path root;
};

// The checkpoint layout with "model." keys, fused expert gate and up, and a tower tensor.
TensorMap googleLayout(const TensorMap& own) {
  TensorMap out;
  const std::string prefix = "language_model.model.";
  for (const auto& [key, tensor] : own) {
    std::string k = "model.language_model." + key.substr(prefix.size());
    out[k] = tensor;
  }
  out["model.vision_tower.patch.weight"] = at::zeros({2});
  for (int i = 0; i < 4; ++i) {
    const std::string e = "model.language_model.layers." + std::to_string(i) + ".experts.";
    const at::Tensor gate = out.at(e + "switch_glu.gate_proj.weight");
    const at::Tensor up = out.at(e + "switch_glu.up_proj.weight");
    out[e + "gate_up_proj"] = at::cat({gate, up}, -2);
    out[e + "down_proj"] = out.at(e + "switch_glu.down_proj.weight");
    for (const char* part : {"switch_glu.gate_proj.weight", "switch_glu.up_proj.weight", "switch_glu.down_proj.weight"})
      out.erase(e + part);
  }
  return out;
}

TEST_F(Gemma4Folder, BothLayoutsLoadToTheSameModelAndGenerate) {
  LoadedModel probe;
  {
    // Dense weights: the fused experts are split back exactly.
    const Gemma4TextConfig config = Gemma4LLMModel(json::decode<Gemma4Config>(json::parse(kConfig)).textConfig).config();
    const TensorMap own = randomTextWeights(config, {11, std::nullopt, 32});
    LoadedModel a = loadModelFolder(writeFolder("own", own));
    LoadedModel b = loadModelFolder(writeFolder("google", googleLayout(own)));
    ASSERT_NE(dynamic_cast<Gemma4LLMModel*>(a.model.get()), nullptr);
    EXPECT_EQ(a.model->kvHeads(), (std::vector<std::int64_t>{1, 1, 1, 1}));
    const at::Tensor ids = at::tensor(std::vector<std::int64_t>{2, 106, 300, 262143, 5, 9}, at::kLong).unsqueeze(0);
    EXPECT_TRUE(at::allclose((*a.model)(ids, nullptr), (*b.model)(ids, nullptr), 1e-5, 1e-5));

    const std::vector<std::int64_t> prompt{2, 106, 300, 301};
    GenerateParameters greedy;
    greedy.maxTokens = 6;
    const auto first = generate(*a.model, prompt, greedy, {});
    EXPECT_EQ(first.size(), 6u);
    EXPECT_EQ(generate(*b.model, prompt, greedy, {}), first);
    // Greedy generation is the argmax of a full forward over prompt and output.
    std::vector<std::int64_t> all = prompt;
    all.insert(all.end(), first.begin(), first.end() - 1);
    const at::Tensor full = (*a.model)(at::tensor(all, at::kLong).unsqueeze(0), nullptr);
    EXPECT_EQ(full[0][-1].argmax().item<std::int64_t>(), first.back());
    // Sampling is repeatable from its seed, and stops at a stop id.
    GenerateParameters sampled = greedy;
    sampled.temperature = 1.0f;
    sampled.seed = 42;
    const auto s = generate(*a.model, prompt, sampled, {});
    EXPECT_EQ(generate(*a.model, prompt, sampled, {}), s);
    EXPECT_EQ(generate(*a.model, prompt, sampled, {s[1]}).size(), s[0] == s[1] ? 1u : 2u);
    // Each id is seen as it is chosen, the stop id included.
    std::vector<std::int64_t> seen;
    const auto stopped = generate(*a.model, prompt, sampled, {s[1]}, [&](std::int64_t id) { seen.push_back(id); });
    EXPECT_EQ(seen, stopped);
  }
  // Quantised weights load as packed ones through the config's group size.
  const Gemma4TextConfig config = json::decode<Gemma4Config>(json::parse(kConfig)).textConfig;
  TensorMap quantised = randomTextWeights(config, {12, 4, 32});
  EXPECT_NO_THROW(loadModelFolder(writeFolder("packed", quantised)));
  // A tensor that no module takes is refused, as is a missing one.
  quantised["language_model.model.layers.0.stray.weight"] = at::zeros({2});
  EXPECT_THROW(loadModelFolder(writeFolder("stray", quantised)), TessaryError);
  quantised.erase("language_model.model.layers.0.stray.weight");
  quantised.erase("language_model.model.norm.weight");
  EXPECT_THROW(loadModelFolder(writeFolder("missing", quantised)), TessaryError);
}

TEST(Gemma4TokenizerLoader, JsonBpeWithSpecialTokensAndByteFallback) {
  const fs::path folder = fs::temp_directory_path() / ("gemma4-tok-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "tokenizer.json") << kTokenizer;
  const auto tokenizer = Gemma4TokenizerLoader::load(folder);
  fs::remove_all(folder);
  EXPECT_EQ(tokenizer->bosTokenId(), 2);
  EXPECT_EQ(tokenizer->eosTokenId(), 1);
  const auto ids = tokenizer->encode("<start_of_turn>ab a\xC3\xA9" "c", true);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 106, 302, 303, 300, 401, 402, 400}));
  EXPECT_EQ(tokenizer->decode(ids, false), "<bos><start_of_turn>ab a\xC3\xA9" "c");
  EXPECT_EQ(tokenizer->decode(ids, true), "ab a\xC3\xA9" "c");
  EXPECT_THROW(tokenizer->encode("z", false), TessaryError);
  EXPECT_THROW(Gemma4TokenizerLoader::load(fs::temp_directory_path() / "gemma4-no-such-folder"), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
