#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/Pipeline/Gemma4Pipeline.h"
#include "Gemma4/Pipeline/GemmaTurns.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/tests/Download/OwnerQueue.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;

const char* kConfig = R"({"model_type": "gemma4", "text_config": {"model_type": "gemma4_text", "hidden_size": 32,
  "num_hidden_layers": 2, "intermediate_size": 64, "num_attention_heads": 2, "head_dim": 16,
  "num_key_value_heads": 1, "vocab_size": 512, "sliding_window": 8, "sliding_window_pattern": 2}})";

// Ids 3 to 199 decode to two letters, 200 to 455 are byte fallbacks.
std::string tokenizerJson() {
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

fs::path writeTinyModel(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "config.json") << kConfig;
  std::ofstream(folder / "tokenizer.json") << tokenizerJson();
  const auto config = json::decode<Gemma4Config>(json::parse(kConfig)).textConfig;
  std::vector<StoredTensor> stored;
  for (const auto& [key, tensor] : randomTextWeights(config, {7, std::nullopt, 32}))
    stored.push_back({key, tensor, std::nullopt});
  writeModelWeights(folder, stored, 16 << 20);
  return folder;
}

TEST(Gemma4PipelineTurns, ConversationText) {
  EXPECT_EQ(renderGemmaTurns("S", {{"user", "a"}, {"model", "b"}, {"user", "c"}}),
            "<bos><start_of_turn>system\nS<end_of_turn>\n<start_of_turn>user\na<end_of_turn>\n"
            "<start_of_turn>model\nb<end_of_turn>\n<start_of_turn>user\nc<end_of_turn>\n<start_of_turn>model\n");
}

TEST(Gemma4PipelineRuntime, LoadsATinyFolderAndStreamsWhatChatReturns) {
  const auto root = fs::temp_directory_path() / ("pipeline-runtime-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const auto folder = writeTinyModel(root / "tiny");
  testing::OwnerQueue owner;
  Gemma4Pipeline pipeline(owner.post());
  std::optional<std::exception_ptr> loaded;
  pipeline.load(folder, false, [&](std::exception_ptr e) { loaded = e; });
  ASSERT_TRUE(owner.pumpUntil([&] { return loaded.has_value(); }));
  ASSERT_FALSE(*loaded);
  ASSERT_TRUE(pipeline.isReady());

  std::optional<std::string> whole;
  pipeline.chat("hello", std::nullopt, 0, 6, [&](std::optional<std::string> text, std::exception_ptr error) {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
    whole = text.value_or("<error>");
  });
  ASSERT_TRUE(owner.pumpUntil([&] { return whole.has_value(); }));

  const auto stream = pipeline.chatStream("hello", std::nullopt, 0, 6);
  std::string streamed;
  while (auto piece = stream->next()) streamed += *piece;
  EXPECT_EQ(streamed, *whole);  // greedy: the same reply either way
  ASSERT_TRUE(owner.pumpUntil([&] { return pipeline.isReady(); }));

  std::optional<std::exception_ptr> failed;
  pipeline.load(root / "missing", false, [&](std::exception_ptr e) { failed = e; });
  ASSERT_TRUE(owner.pumpUntil([&] { return failed.has_value(); }));
  EXPECT_TRUE(*failed);
  EXPECT_EQ(pipeline.state().kind, Gemma4Pipeline::State::Kind::unloaded);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tessary::gemma4
