#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/tests/Tokenizer/SentencePieceModelWriter.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;

class SentencePieceFolder : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("gemma4-spm-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "tokenizer.model", std::ios::binary)
        << test::serialized(test::modelWith({{"h", -2}, {"i", -2}, {"hi", -1}}, true));
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
};

TEST_F(SentencePieceFolder, AFolderWithOnlyTheModelUsesIt) {
  const auto tokenizer = Gemma4TokenizerLoader::load(folder);
  const std::int64_t hi = *tokenizer->tokenToId("hi");
  EXPECT_EQ(tokenizer->encode("<start_of_turn>hi\xC3\xA9", true),
            (std::vector<std::int64_t>{2, 4, hi, 6 + 0xC3, 6 + 0xA9}));
  EXPECT_EQ(tokenizer->decode({2, 4, hi, 1}, true), "<start_of_turn>hi");
  EXPECT_EQ(tokenizer->bosTokenId(), 2);
  EXPECT_EQ(tokenizer->eosTokenId(), 1);
  EXPECT_EQ(tokenizer->unknownTokenId(), 3);
  EXPECT_EQ(tokenizer->vocabularySize(), 6 + 256 + 3);

  // Tokens named by "tokenizer_config.json" win over the model's own.
  std::ofstream(folder / "tokenizer_config.json") << R"({"eos_token": {"content": "<start_of_turn>"}})";
  EXPECT_EQ(Gemma4TokenizerLoader::load(folder)->eosTokenId(), 4);
}

TEST_F(SentencePieceFolder, TokenizerJsonWinsAndBrokenModelsAreRefused) {
  std::ofstream(folder / "tokenizer.json")
      << R"({"model": {"type": "BPE", "vocab": {"<bos>": 0, "<eos>": 1, "h": 7}, "merges": []}})";
  EXPECT_EQ(Gemma4TokenizerLoader::load(folder)->tokenToId("h"), 7);
  fs::remove(folder / "tokenizer.json");

  std::ofstream(folder / "tokenizer.model", std::ios::binary) << std::string(
      "\x0A\x7F"
      "ab");
  try {
    Gemma4TokenizerLoader::load(folder);
    ADD_FAILURE() << "a truncated tokenizer.model loaded";
  } catch (const TessaryError& e) {
    EXPECT_EQ(e.kind(), TessaryError::Case::invalidInput);
    EXPECT_NE(e.message().find((folder / "tokenizer.model").string()), std::string::npos) << e.message();
  }
}

}  // namespace
}  // namespace tessary::gemma4
