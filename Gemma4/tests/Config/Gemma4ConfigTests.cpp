#include <gtest/gtest.h>

#include <string>

#include "Core/Json/Coding.h"
#include "Gemma4/Config/Gemma4Config.h"

namespace tessary::gemma4 {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

json::Json textKeys() {
  return json::parse(R"({"model_type": "gemma4_text", "hidden_size": 64, "num_hidden_layers": 2,
    "intermediate_size": 128, "num_attention_heads": 4, "head_dim": 16, "vocab_size": 100,
    "num_key_value_heads": 2})");
}

json::Json nested() {
  json::Json object = json::Json::object();
  object["model_type"] = "gemma4";
  object["text_config"] = textKeys();
  return object;
}

json::Json visionObject() {
  return Gemma4VisionConfig::defaults().toJson();
}
json::Json audioObject() {
  return Gemma4AudioConfig::defaults().toJson();
}

// Decodes with standard error captured; the capture ends also when decoding throws.
Gemma4Config decodeQuietly(const json::Json& object, std::string* stderrText = nullptr) {
  CaptureStderr();
  try {
    Gemma4Config c = json::decode<Gemma4Config>(object);
    const std::string text = GetCapturedStderr();
    if (stderrText) *stderrText = text;
    return c;
  } catch (...) {
    GetCapturedStderr();
    throw;
  }
}

TEST(Gemma4Config, FlatFileGivesTheSameTextConfigWithTheTopLevelModelType) {
  json::Json flat = textKeys();
  flat["model_type"] = "gemma4";
  const auto fromFlat = decodeQuietly(flat);
  auto expected = json::decode<Gemma4TextConfig>(textKeys());
  expected.modelType = "gemma4";
  EXPECT_EQ(fromFlat.textConfig, expected);

  // Written back nested, and the nested form reads back equal.
  const json::Json encoded = fromFlat.toJson();
  ASSERT_TRUE(encoded.contains("text_config"));
  EXPECT_EQ(decodeQuietly(encoded), fromFlat);
}

TEST(Gemma4Config, NestedTextConfigHasNoFallback) {
  json::Json object = nested();
  object["text_config"].erase("model_type");
  object["hidden_size"] = 64;  // flat keys do not rescue a broken nested record
  EXPECT_THROW(decodeQuietly(object), json::DecodingError);
  object["text_config"] = nullptr;
  EXPECT_THROW(decodeQuietly(object), json::DecodingError);
}

TEST(Gemma4Config, TokenIdsDefaultAndTiePersists) {
  const auto c = decodeQuietly(nested());
  EXPECT_EQ(c.imageTokenId, 258880);
  EXPECT_EQ(c.audioTokenId, 258881);
  EXPECT_EQ(c.videoTokenId, 258884);
  EXPECT_EQ(c.boiTokenId, 255999);
  EXPECT_EQ(c.eoiTokenId, 258882);
  EXPECT_EQ(c.boaTokenId, 256000);
  EXPECT_EQ(c.eoaTokenId, 258883);
  EXPECT_EQ(c.visionSoftTokensPerImage, 280);
  EXPECT_TRUE(c.tieWordEmbeddings);
  EXPECT_TRUE(c.textConfig.tieWordEmbeddings);
  json::Json untied = nested();
  untied["tie_word_embeddings"] = false;
  EXPECT_FALSE(decodeQuietly(untied).tieWordEmbeddings);
}

TEST(Gemma4Config, FaultyTowersAreReportedAndDroppedVisionFirst) {
  json::Json object = nested();
  object["vision_config"] = nullptr;
  json::Json audio = audioObject();
  audio.erase("conv_kernel_size");
  object["audio_config"] = audio;
  object["audio_token_id"] = 7;

  std::string err;
  const auto c = decodeQuietly(object, &err);
  EXPECT_FALSE(c.visionConfig);
  EXPECT_FALSE(c.audioConfig);
  EXPECT_EQ(c.audioTokenId, 7);
  const auto visionAt = err.find("[Gemma4Config] vision_config present but decode failed (");
  const auto audioAt = err.find("[Gemma4Config] audio_config present but decode failed (");
  ASSERT_NE(visionAt, std::string::npos) << err;
  ASSERT_NE(audioAt, std::string::npos) << err;
  EXPECT_LT(visionAt, audioAt);
  EXPECT_NE(err.find("conv_kernel_size"), std::string::npos);
  EXPECT_NE(err.find("); fallback to text-only\n"), std::string::npos);
}

TEST(Gemma4Config, GoodTowersDecodeSilentlyAndRoundTrip) {
  json::Json object = nested();
  object["vision_config"] = visionObject();
  object["audio_config"] = audioObject();
  std::string err;
  const auto c = decodeQuietly(object, &err);
  EXPECT_TRUE(err.empty()) << err;
  ASSERT_TRUE(c.visionConfig);
  ASSERT_TRUE(c.audioConfig);
  EXPECT_EQ(*c.audioConfig, Gemma4AudioConfig::defaults());
  EXPECT_EQ(decodeQuietly(c.toJson()), c);

  std::string missingErr;
  EXPECT_FALSE(decodeQuietly(nested(), &missingErr).visionConfig);
  EXPECT_TRUE(missingErr.empty());
}

TEST(Gemma4TowerConfigs, DerivedValues) {
  const auto& audio = Gemma4AudioConfig::defaults();
  EXPECT_EQ(audio.maxPastHorizon(), 12);
  EXPECT_EQ(audio.contextSize(), 24);
  Gemma4AudioConfig noLeft = audio;
  noLeft.attentionContextLeft = 0;
  EXPECT_EQ(noLeft.maxPastHorizon(), 0);
  EXPECT_EQ(Gemma4VisionConfig::defaults().maxPatches(), 2520);
  EXPECT_FALSE(json::decode<Gemma4AudioConfig>([] {
                 json::Json a = audioObject();
                 a.erase("output_proj_dims");
                 return a;
               }())
                   .outputProjDims);
}

TEST(Gemma4TowerConfigs, VisionRopeThetaReadsNumbersAndBooleansOnly) {
  struct Case {
    const char* parameters;  // nullptr: no "rope_parameters" key
    float expected;
  };
  const Case cases[] = {
      {nullptr, 100.0f},
      {R"({})", 100.0f},
      {R"({"rope_theta": 10000})", 10000.0f},
      {R"({"rope_theta": "unknown"})", 100.0f},
      {R"({"rope_theta": true})", 1.0f},
      {R"({"rope_type": "default"})", 100.0f},
      {R"({"rope_theta": [1]})", 100.0f},
  };
  for (const Case& c : cases) {
    json::Json vision = visionObject();
    if (c.parameters) vision["rope_parameters"] = json::parse(c.parameters);
    EXPECT_FLOAT_EQ(json::decode<Gemma4VisionConfig>(vision).ropeTheta(), c.expected)
        << (c.parameters ? c.parameters : "none");
  }
}

TEST(AnyCodable, DecodesNumbersAsDoublesAndEverythingElseUnknown) {
  const json::Value three = json::parse("3");
  const AnyCodable fromThree = AnyCodable::fromJson(json::Decoder(three));
  ASSERT_NE(std::any_cast<double>(&fromThree.value()), nullptr);
  EXPECT_EQ(fromThree.toJson().dump(), "3.0");

  for (const char* text : {"[1, 2]", "null", R"({"a": 1})"}) {
    const json::Value value = json::parse(text);
    EXPECT_EQ(AnyCodable::fromJson(json::Decoder(value)).toJson(), json::Json("unknown")) << text;
  }
  EXPECT_EQ(AnyCodable(1.5f).toJson(), json::Json("unknown"));
  EXPECT_EQ(AnyCodable(std::int64_t{4}).toJson(), json::Json(4));
  EXPECT_EQ(AnyCodable(true).toJson(), json::Json(true));
}

}  // namespace
}  // namespace tessary::gemma4
