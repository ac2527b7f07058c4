#include <ATen/ops/equal.h>
#include <ATen/ops/randn.h>
#include <ATen/ops/zeros.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Text/WeightSanitizer.h"

namespace tessary::gemma4 {
namespace {

at::Tensor small() {
  return at::zeros({2});
}

std::vector<std::string> keysOf(const TensorMap& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

TEST(WeightSanitizer, PrefixesAreRewritten) {
  const TensorMap out =
      WeightSanitizer::sanitize({{"model.language_model.layers.0.self_attn.q_proj.weight", small()},
                                 {"language_model.model.norm.weight", small()},
                                 {"language_model.embed_tokens.weight", small()}},
                                false, false, false);
  EXPECT_EQ(keysOf(out), (std::vector<std::string>{"language_model.model.embed_tokens.weight",
                                                   "language_model.model.layers.0.self_attn.q_proj.weight",
                                                   "language_model.model.norm.weight"}));
}

TEST(WeightSanitizer, DropRules) {
  struct Case {
    const char* key;
    bool hasVision, hasAudio, clipped;
    bool kept;
  };
  const Case cases[] = {
      {"model.vision_tower.blocks.0.weight", false, false, false, false},
      {"model.vision_tower.blocks.0.weight", true, false, false, true},
      {"model.embed_audio.proj.weight", false, false, false, false},
      {"audio_tower.layers.0.ffw.input_max", false, true, false, true},
      {"vision_tower.layers.0.mlp.input_max", true, false, false, false},
      {"vision_tower.layers.0.mlp.input_max", true, false, true, true},
      {"language_model.layers.0.mlp.output_min", true, true, true, false},
      {"language_model.rotary_emb.inv_freq", true, true, true, false},
      {"a.rope.freqs", true, true, true, false},
      {"a.rope.scale", true, true, true, true},
  };
  for (const Case& c : cases) {
    const TensorMap out = WeightSanitizer::sanitize({{c.key, small()}}, c.hasVision, c.hasAudio, c.clipped);
    EXPECT_EQ(out.size(), c.kept ? 1u : 0u) << c.key << " vision " << c.hasVision << " clipped " << c.clipped;
  }
  const TensorMap visionKept =
      WeightSanitizer::sanitize({{"model.vision_tower.x", small()}}, true, false, false);
  EXPECT_TRUE(visionKept.count("vision_tower.x"));
}

TEST(WeightSanitizer, ConvolutionsAreReorderedOnlyInTheGoogleLayout) {
  const at::Tensor conv4 = at::randn({5, 3, 2, 4});
  const at::Tensor conv3 = at::randn({5, 3, 7});
  const TensorMap google = WeightSanitizer::sanitize(
      {{"model.audio_tower.conv.weight", conv4}, {"model.audio_tower.conv1d.weight", conv3}}, false, true,
      false);
  EXPECT_EQ(google.at("audio_tower.conv.weight").sizes(), (std::vector<std::int64_t>{5, 2, 4, 3}));
  EXPECT_EQ(google.at("audio_tower.conv1d.weight").sizes(), (std::vector<std::int64_t>{5, 7, 3}));
  const TensorMap own = WeightSanitizer::sanitize({{"audio_tower.conv.weight", conv4}}, false, true, false);
  EXPECT_TRUE(at::equal(own.at("audio_tower.conv.weight"), conv4));
}

TEST(WeightSanitizer, ExpertTensorsAreRenamedAndSplit) {
  const at::Tensor fused = at::randn({2, 5, 3});
  const at::Tensor down = at::randn({2, 3, 4});
  const TensorMap out =
      WeightSanitizer::sanitize({{"model.language_model.layers.1.experts.gate_up_proj", fused},
                                 {"model.language_model.layers.1.experts.down_proj", down}},
                                false, false, false);
  const std::string prefix = "language_model.model.layers.1.experts.switch_glu.";
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(at::equal(out.at(prefix + "gate_proj.weight"), fused.slice(1, 0, 2)));
  EXPECT_TRUE(at::equal(out.at(prefix + "up_proj.weight"), fused.slice(1, 2, 5)));
  EXPECT_TRUE(at::equal(out.at(prefix + "down_proj.weight"), down));
  EXPECT_THROW(WeightSanitizer::sanitize({{"x.experts.gate_up_proj", at::zeros({3})}}, false, false, false),
               TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
