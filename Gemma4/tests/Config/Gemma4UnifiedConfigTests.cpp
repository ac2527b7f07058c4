#include <gtest/gtest.h>

#include "Core/Json/Coding.h"
#include "Gemma4/Config/Gemma4AssistantConfig.h"
#include "Gemma4/Config/Gemma4UnifiedConfig.h"

namespace tessary::gemma4 {
namespace {

json::Json textKeys() {
  return json::parse(R"({"model_type": "gemma4_text", "hidden_size": 64, "num_hidden_layers": 2,
    "intermediate_size": 128, "num_attention_heads": 4, "head_dim": 16, "vocab_size": 100,
    "num_key_value_heads": 2})");
}

json::Json unified() {
  json::Json object = json::Json::object();
  object["text_config"] = textKeys();
  return object;
}

TEST(Gemma4UnifiedConfig, DefaultsWithoutTowersOrModelType) {
  const auto c = json::decode<Gemma4UnifiedConfig>(unified());
  EXPECT_EQ(c.modelType, "gemma4_unified");
  EXPECT_FALSE(c.visionConfig);
  EXPECT_FALSE(c.audioConfig);
  EXPECT_EQ(c.visionSoftTokensPerVideoFrame, 70);
  EXPECT_EQ(c.eoaTokenId, 258883);
}

TEST(Gemma4UnifiedConfig, EmptyTowerObjectsTakeDefaultsAndDerivedWidthsFollow) {
  json::Json object = unified();
  object["vision_config"] = json::Json::object();
  object["audio_config"] = json::parse(R"({"audio_embed_dim": 512})");
  const auto c = json::decode<Gemma4UnifiedConfig>(object);
  ASSERT_TRUE(c.visionConfig);
  EXPECT_EQ(*c.visionConfig, Gemma4UnifiedVisionConfig{});
  EXPECT_EQ(c.visionConfig->patchDim(), 6912);
  EXPECT_EQ(c.visionConfig->maxPatches(), 2520);
  ASSERT_TRUE(c.audioConfig);
  EXPECT_EQ(c.audioConfig->hiddenSize, 512);
  EXPECT_EQ(c.audioConfig->outputProjDims, 512);
  EXPECT_EQ(c.audioConfig->audioSamplesPerToken, 640);

  object["vision_config"] = json::parse(R"({"mm_embed_dim": 1024})");
  EXPECT_EQ(json::decode<Gemma4UnifiedConfig>(object).visionConfig->outputProjDims, 1024);
}

TEST(Gemma4UnifiedConfig, EoaIdPrefersTheIdOverTheIndex) {
  struct Case {
    const char* extra;
    std::int64_t expected;
  };
  for (const Case& c : {Case{R"({"eoa_token_index": 7})", 7},
                        Case{R"({"eoa_token_index": 7, "eoa_token_id": 9})", 9}, Case{R"({})", 258883}}) {
    json::Json object = unified();
    object.update(json::parse(c.extra));
    EXPECT_EQ(json::decode<Gemma4UnifiedConfig>(object).eoaTokenId, c.expected) << c.extra;
  }
  json::Json mistyped = unified();
  mistyped["eoa_token_id"] = 9;
  mistyped["eoa_token_index"] = "7";
  EXPECT_THROW(json::decode<Gemma4UnifiedConfig>(mistyped), json::DecodingError);
}

TEST(Gemma4UnifiedConfig, FaultyTowerOrFlatTextFailsTheWholeRecord) {
  json::Json object = unified();
  object["vision_config"] = json::parse(R"({"mm_embed_dim": "wide"})");
  EXPECT_THROW(json::decode<Gemma4UnifiedConfig>(object), json::DecodingError);
  json::Json flat = textKeys();
  EXPECT_THROW(json::decode<Gemma4UnifiedConfig>(flat), json::DecodingError);
  json::Json nullVision = unified();
  nullVision["vision_config"] = nullptr;
  EXPECT_FALSE(json::decode<Gemma4UnifiedConfig>(nullVision).visionConfig);
}

TEST(Gemma4AssistantConfig, RequiresBackboneAndDefaultsTheRest) {
  json::Json object = json::Json::object();
  object["model_type"] = "gemma4_assistant";
  object["text_config"] = textKeys();
  EXPECT_THROW(json::decode<Gemma4AssistantConfig>(object), json::DecodingError);
  object["backbone_hidden_size"] = 256;
  const auto c = json::decode<Gemma4AssistantConfig>(object);
  EXPECT_EQ(c.numCentroids, 0);
  EXPECT_TRUE(c.tieWordEmbeddings);
  EXPECT_FALSE(c.useOrderedEmbeddings);
  EXPECT_EQ(json::decode<Gemma4AssistantConfig>(c.toJson()), c);
}

}  // namespace
}  // namespace tessary::gemma4
