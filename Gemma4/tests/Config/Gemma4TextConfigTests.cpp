#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Json/Coding.h"
#include "Gemma4/Config/Gemma4TextConfig.h"

namespace tessary::gemma4 {
namespace {

const char* kMinimalText = R"({"model_type": "gemma4_text", "hidden_size": 64, "num_hidden_layers": 12,
  "intermediate_size": 128, "num_attention_heads": 4, "head_dim": 16, "vocab_size": 100,
  "num_key_value_heads": 2})";

json::Json minimalText() {
  return json::parse(kMinimalText);
}

Gemma4TextConfig decodeWith(const std::string& key, const json::Json& value) {
  json::Json object = minimalText();
  object[key] = value;
  return json::decode<Gemma4TextConfig>(object);
}

TEST(Gemma4TextConfig, MissingOptionalKeysTakeTheirDefaultsAndNothingStaysNothing) {
  const auto c = json::decode<Gemma4TextConfig>(minimalText());
  EXPECT_EQ(c.globalHeadDim, 0);
  EXPECT_FLOAT_EQ(c.rmsNormEps, 1e-6f);
  EXPECT_EQ(c.numKvSharedLayers, 0);
  EXPECT_EQ(c.slidingWindow, 512);
  EXPECT_EQ(c.slidingWindowPattern, 5);
  EXPECT_EQ(c.maxPositionEmbeddings, 131072);
  EXPECT_FLOAT_EQ(c.finalLogitSoftcapping, 30.0f);
  EXPECT_TRUE(c.tieWordEmbeddings);
  EXPECT_FALSE(c.numGlobalKeyValueHeads);
  EXPECT_FALSE(c.numExperts);
  EXPECT_FALSE(c.topKExperts);
  EXPECT_FALSE(c.ropeParameters);
  EXPECT_FALSE(c.layerTypes);
  EXPECT_EQ(c.firstKvSharedLayerIdx(), 12);
}

TEST(Gemma4TextConfig, NullOptionalKeysReadAsAbsent) {
  EXPECT_EQ(decodeWith("sliding_window", nullptr).slidingWindow, 512);
  EXPECT_FALSE(decodeWith("num_experts", nullptr).numExperts);
  EXPECT_FALSE(decodeWith("layer_types", nullptr).layerTypes);
  EXPECT_FALSE(decodeWith("tie_word_embeddings", false).tieWordEmbeddings);
}

TEST(Gemma4TextConfig, RequiredKeyMissingNullOrMistypedFailsAndOptionalMistypedFails) {
  struct Case {
    std::string key;
    json::Json value;  // null with erase=true means: remove the key
    bool erase;
  };
  const std::vector<Case> cases = {
      {"hidden_size", nullptr, true},
      {"vocab_size", nullptr, false},
      {"head_dim", "16", false},
      {"model_type", 3, false},
      {"sliding_window", "wide", false},
      {"attention_k_eq_v", 1, false},
      {"layer_types", json::Json::array({1, 2}), false},
      {"num_hidden_layers", 12.5, false},
  };
  for (const Case& c : cases) {
    json::Json object = minimalText();
    if (c.erase) {
      object.erase(c.key);
    } else {
      object[c.key] = c.value;
    }
    EXPECT_THROW(json::decode<Gemma4TextConfig>(object), json::DecodingError) << c.key;
  }
}

TEST(Gemma4TextConfig, RoPEParametersNeedObjectsWithThetaAndType) {
  const auto good = decodeWith("rope_parameters", json::parse(R"({
      "sliding_attention": {"rope_theta": 10000, "rope_type": "default"},
      "full_attention": {"rope_theta": 1000000, "rope_type": "proportional", "partial_rotary_factor": 0.25}})"));
  ASSERT_TRUE(good.ropeParameters);
  EXPECT_FLOAT_EQ(good.ropeTheta("full_attention"), 1e6f);
  EXPECT_EQ(good.ropeType("full_attention"), "proportional");
  EXPECT_FLOAT_EQ(good.fullAttentionPartialRotaryFactor(), 0.25f);
  // Any other kind reads the sliding entry.
  EXPECT_FLOAT_EQ(good.ropeTheta("chunked_attention"), 10000.0f);
  EXPECT_EQ(good.ropeType("chunked_attention"), "default");

  EXPECT_THROW(decodeWith("rope_parameters", json::parse(R"({"full_attention": {"rope_theta": 1.0}})")),
               json::DecodingError);
  EXPECT_THROW(decodeWith("rope_parameters", json::parse(R"({"rope_theta": 10000, "rope_type": "default"})")),
               json::DecodingError);
}

TEST(Gemma4TextConfig, RoPEAccessorsFallBackWithoutEntries) {
  const auto none = json::decode<Gemma4TextConfig>(minimalText());
  EXPECT_FLOAT_EQ(none.ropeTheta("full_attention"), 10000.0f);
  EXPECT_EQ(none.ropeType("sliding_attention"), "default");
  EXPECT_FLOAT_EQ(none.fullAttentionPartialRotaryFactor(), 1.0f);

  const auto empty = decodeWith("rope_parameters", json::Json::object());
  EXPECT_FLOAT_EQ(empty.ropeTheta("full_attention"), 10000.0f);

  const auto noFactor = decodeWith("rope_parameters",
                                   json::parse(R"({"full_attention": {"rope_theta": 5, "rope_type": "x"}})"));
  EXPECT_FLOAT_EQ(noFactor.fullAttentionPartialRotaryFactor(), 1.0f);
  EXPECT_FLOAT_EQ(noFactor.ropeTheta("sliding_attention"), 10000.0f);
}

TEST(Gemma4TextConfig, ResolvedLayerTypesFollowThePatternOrTheExplicitList) {
  const std::string s = "sliding_attention", f = "full_attention";
  EXPECT_EQ(json::decode<Gemma4TextConfig>(minimalText()).resolvedLayerTypes(),
            (std::vector<std::string>{s, s, s, s, f, s, s, s, s, f, s, s}));
  EXPECT_EQ(decodeWith("sliding_window_pattern", 1).resolvedLayerTypes(), std::vector<std::string>(12, f));
  EXPECT_TRUE(decodeWith("num_hidden_layers", 0).resolvedLayerTypes().empty());
  const std::vector<std::string> explicitList{f, "odd"};
  EXPECT_EQ(decodeWith("layer_types", explicitList).resolvedLayerTypes(), explicitList);
}

TEST(Gemma4TextConfig, LayoutProblemsAreNamed) {
  EXPECT_FALSE(json::decode<Gemma4TextConfig>(minimalText()).layoutProblem());
  EXPECT_TRUE(decodeWith("sliding_window_pattern", 0).layoutProblem());
  EXPECT_TRUE(decodeWith("layer_types", std::vector<std::string>{"full_attention"}).layoutProblem());
  EXPECT_TRUE(decodeWith("num_kv_shared_layers", 13).layoutProblem());
}

TEST(Gemma4TextConfig, EncodingRoundTripsAndLeavesNothingOut) {
  auto c = decodeWith("rope_parameters",
                      json::parse(R"({"full_attention": {"rope_theta": 1e6, "rope_type": "p"}})"));
  c.numExperts = 4;
  c.rmsNormEps = 1e-5f;
  const json::Json encoded = c.toJson();
  EXPECT_FALSE(encoded.contains("layer_types"));
  EXPECT_FALSE(encoded.contains("top_k_experts"));
  EXPECT_EQ(encoded["rms_norm_eps"].get<double>(), 1e-5);
  EXPECT_EQ(json::decode<Gemma4TextConfig>(encoded), c);
}

}  // namespace
}  // namespace tessary::gemma4
