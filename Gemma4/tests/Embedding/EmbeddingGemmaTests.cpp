// The EmbeddingGemma encoder over tiny random model folders written here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Embedding/EmbeddingGemmaConfig.h"
#include "Gemma4/Embedding/EmbeddingGemmaEncoder.h"
#include "Gemma4/Embedding/RandomEmbeddingGemma.h"

namespace tessary::gemma4 {
namespace {

class EmbeddingGemmaEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("tessary-embeddinggemma-" + std::to_string(std::random_device{}()));
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::unique_ptr<EmbeddingGemmaEncoder> write(const RandomEncoderOptions& options, const std::string& name = "m") {
    writeRandomEmbeddingGemma(root_ / name, options);
    return EmbeddingGemmaEncoder::load(root_ / name);
  }

  // The text's embedding: the tokens' mean, of length 1.
  static std::vector<float> pooled(const EmbeddingGemmaEncoder& encoder, const std::string& text) {
    const auto tokens = encoder.tokenVectors(text);
    std::vector<double> mean(encoder.dimension(), 0.0);
    for (const auto& t : tokens)
      for (std::size_t i = 0; i < mean.size(); ++i) mean[i] += t[i] / static_cast<double>(tokens.size());
    double squares = 0;
    for (double m : mean) squares += m * m;
    std::vector<float> out;
    for (double m : mean) out.push_back(static_cast<float>(m / std::sqrt(squares)));
    return out;
  }
  static double length(const std::vector<float>& v) {
    double s = 0;
    for (float x : v) s += double(x) * x;
    return std::sqrt(s);
  }
  static double distance(const std::vector<float>& a, const std::vector<float>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(s);
  }

  std::filesystem::path root_;
};

TEST(EmbeddingGemmaConfigTest, ReadsLayerKindsAndQuantisationAndRefusesImpossibleShapes) {
  const auto listed = EmbeddingGemmaConfig::fromJSON(
      R"({"hidden_size":8,"num_hidden_layers":2,"head_dim":4,"layer_types":["full_attention","sliding_attention"],
          "quantization":{"group_size":32,"bits":4}})");
  EXPECT_EQ(listed.slidingLayers, (std::vector<bool>{false, true}));
  EXPECT_EQ(listed.quantizationGroupSize, 32);
  const auto patterned = EmbeddingGemmaConfig::fromJSON(R"({"text_config":{"num_hidden_layers":6}})");
  EXPECT_EQ(patterned.slidingLayers, (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(patterned.localReach(), 256);
  EXPECT_EQ(patterned.quantizationGroupSize, std::nullopt);
  for (const char* bad : {"[]", "{", R"({"num_hidden_layers":0})", R"({"head_dim":3})", R"({"hidden_size":"8"})",
                          R"({"num_hidden_layers":2,"layer_types":["full_attention"]})",
                          R"({"num_attention_heads":3,"num_key_value_heads":2})"}) {
    EXPECT_THROW(EmbeddingGemmaConfig::fromJSON(bad), TessaryError) << bad;
  }
}

TEST_F(EmbeddingGemmaEncoderTest, EmbedsEveryTokenTheSameWayEachTime) {
  const auto encoder = write({.seed = 7});
  EXPECT_EQ(encoder->dimension(), 24u);
  const auto tokens = encoder->tokenVectors("hi hello");
  ASSERT_GE(tokens.size(), 3u);  // start and end tokens around the text
  for (const auto& t : tokens) ASSERT_EQ(t.size(), 24u);
  EXPECT_EQ(encoder->tokenVectors("hi hello"), tokens);

  const auto vector = pooled(*encoder, "hi hello");
  EXPECT_GT(distance(pooled(*encoder, "bob"), vector), 1e-3);
  // The same seed gives the same model; another seed another.
  EXPECT_EQ(pooled(*write({.seed = 7}, "again"), "hi hello"), vector);
  EXPECT_GT(distance(pooled(*write({.seed = 8}, "other"), "hi hello"), vector), 1e-3);
  // Text past the model's reach is cut, not refused.
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += "ab ";
  EXPECT_EQ(encoder->tokenVectors(longText).size(), 64u);
}

TEST_F(EmbeddingGemmaEncoderTest, TokensSeeBothSidesAndLocalLayersOnlyTheirWindow) {
  // "a" then four more words: the first token's vector with a changed last word.
  const std::string base = "a b a b a b", changed = "a b a b a h";
  const auto firstToken = [](const EmbeddingGemmaEncoder& e, const std::string& text) { return e.tokenVectors(text)[1]; };

  const auto global = write({.seed = 3, .layers = 2, .slidingWindow = 4}, "global");
  EXPECT_GT(distance(firstToken(*global, base), firstToken(*global, changed)), 1e-6);  // later words reach back

  const auto local = write({.seed = 3, .layers = 1, .slidingWindow = 4}, "local");
  EXPECT_EQ(firstToken(*local, base), firstToken(*local, changed));  // beyond the reach of 2
  const auto wide = write({.seed = 3, .layers = 1, .slidingWindow = 64}, "wide");
  EXPECT_GT(distance(firstToken(*wide, base), firstToken(*wide, changed)), 1e-6);
}

TEST_F(EmbeddingGemmaEncoderTest, ReadsQuantisedWeightsAndDenseFoldersAndNamesAMissingWeight) {
  const auto quantised = write({.seed = 5, .hiddenSize = 64, .quantizedBits = 4}, "q4");
  EXPECT_NEAR(length(pooled(*quantised, "hello")), 1.0, 1e-5);

  const auto folders = write({.seed = 5, .outputWidth = 12, .denseInFolders = true}, "st");
  EXPECT_EQ(folders->dimension(), 12u);

  writeRandomEmbeddingGemma(root_ / "broken", {.seed = 1});
  std::filesystem::remove(root_ / "broken" / "tokenizer.json");
  EXPECT_THROW(EmbeddingGemmaEncoder::load(root_ / "broken"), TessaryError);
  EXPECT_THROW(EmbeddingGemmaEncoder::load(root_ / "nothing"), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
