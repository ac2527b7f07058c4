#include <gtest/gtest.h>

#include <ATen/ops/full.h>
#include <ATen/ops/tensor.h>

#include <unistd.h>

#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/MTP/Gemma4MTPPipeline.h"
#include "Gemma4/MTP/OwnTokenDrafter.h"
#include "Gemma4/Multimodal/Gemma4MultimodalRegistration.h"
#include "Gemma4/Multimodal/Gemma4StopTokens.h"
#include "Gemma4/tests/Pipeline/TinyModelFolder.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;

Gemma4AssistantConfig drafterFor(const Gemma4TextConfig& target) {
  Gemma4AssistantConfig c;
  c.modelType = "gemma4_assistant";
  c.textConfig = target;
  c.textConfig.hiddenSize = 24;
  c.textConfig.numKvSharedLayers = 0;
  c.textConfig.hiddenSizePerLayerInput = 0;
  c.backboneHiddenSize = target.hiddenSize;
  return c;
}

class MTPPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("gemma4-mtp-" + std::to_string(::getpid()));
    fs::remove_all(root);
    Gemma4MultimodalRegistration::registerModelTypes(false);
    target = std::make_shared<Gemma4LoadedContainer>(loadModelFolder(testing::writeTinyModel(root / "target")));
    textConfig = target->perform([](LoadedModel& m) {
      return dynamic_cast<const Gemma4LLMModel&>(*m.model).languageModel().config();
    });
  }
  void TearDown() override { fs::remove_all(root); }

  std::vector<std::int64_t> greedy(const std::vector<std::int64_t>& prompt, int count) {
    return target->perform([&](LoadedModel& m) { return greedyDecode(*m.model, prompt, count); });
  }
  std::vector<std::string> pieces(const std::vector<std::int64_t>& ids) {
    return target->perform([&](LoadedModel& m) {
      std::vector<std::string> out;
      for (auto id : ids) out.push_back(m.tokenizer->decode({id}, false));
      return out;
    });
  }
  static std::vector<std::string> drain(const Gemma4MTPPipeline::Stream& stream) {
    std::vector<std::string> out;
    while (auto piece = stream->next()) out.push_back(*piece);
    return out;
  }

  fs::path root;
  std::shared_ptr<Gemma4LoadedContainer> target;
  Gemma4TextConfig textConfig;
  const std::vector<std::int64_t> prompt{2, 10, 20, 30, 40};
};

TEST_F(MTPPipelineTest, TextEqualsGreedyDecodingPastTheSlidingWindow) {
  const int count = 24;  // three times the window of 8
  const auto expected = greedy(prompt, count);
  ASSERT_GT(expected.size(), 8u) << "the random model stopped early";
  const auto config = drafterFor(textConfig);
  auto random = std::make_shared<Gemma4AssistantDraftModel>(config, randomDrafterWeights(config, 5));
  auto own = std::make_shared<OwnTokenDrafter>(expected, static_cast<std::int64_t>(prompt.size()));
  for (const std::shared_ptr<Gemma4BlockDrafter>& drafter : {std::shared_ptr<Gemma4BlockDrafter>(random),
                                                             std::shared_ptr<Gemma4BlockDrafter>(own)}) {
    for (bool sequential : {false, true}) {
      for (int blockSize : {2, 4}) {
        Gemma4MTPPipeline pipeline(target, drafter);
        EXPECT_EQ(drain(pipeline.mtpStreamFromTokens(prompt, blockSize, count, sequential)), pieces(expected))
            << (drafter == own ? "own" : "random") << " sequential " << sequential << " block " << blockSize;
        const auto stats = pipeline.lastStats();
        EXPECT_EQ(stats.emittedTokens, static_cast<int>(expected.size()));
        EXPECT_EQ(stats.totalDrafts, stats.rounds * (blockSize - 1));
        if (drafter == own) EXPECT_DOUBLE_EQ(stats.acceptRate(), 1.0);
      }
    }
  }
}

TEST_F(MTPPipelineTest, LimitsAndFirstPiece) {
  const auto expected = greedy(prompt, 4);
  const auto config = drafterFor(textConfig);
  auto own = std::make_shared<OwnTokenDrafter>(greedy(prompt, 24), static_cast<std::int64_t>(prompt.size()));
  Gemma4MTPPipeline pipeline(target, own);
  EXPECT_DOUBLE_EQ(pipeline.lastStats().acceptRate(), 0.0);

  EXPECT_EQ(drain(pipeline.mtpStreamFromTokens(prompt, 5, 1, false)).size(), 1u);
  EXPECT_EQ(pipeline.lastStats(), (Gemma4MTPPipeline::Stats{0, 0, 0, 1}));

  // Four proposals all accepted, but only three more tokens fit.
  EXPECT_EQ(drain(pipeline.mtpStreamFromTokens(prompt, 5, 4, false)), pieces(expected));
  EXPECT_EQ(pipeline.lastStats(), (Gemma4MTPPipeline::Stats{1, 4, 4, 4}));

  const auto refused = pipeline.mtpStreamFromTokens(prompt, 1, 4, false);
  EXPECT_THROW(refused->next(), TessaryError);
  EXPECT_EQ(pipeline.lastStats(), (Gemma4MTPPipeline::Stats{1, 4, 4, 4}));
}

TEST_F(MTPPipelineTest, ALayoutWithoutSlidingLayersFailsAfterTheFirstPiece) {
  auto fullOnly = std::make_shared<Gemma4LoadedContainer>(loadModelFolder(testing::writeTinyModel(
      root / "full", R"(, "layer_types": ["full_attention", "full_attention"])")));
  const auto config = drafterFor(textConfig);
  Gemma4MTPPipeline pipeline(fullOnly, std::make_shared<Gemma4AssistantDraftModel>(config, randomDrafterWeights(config, 6)));
  const auto stream = pipeline.mtpStreamFromTokens(prompt, 3, 10, false);
  EXPECT_TRUE(stream->next().has_value());
  try {
    stream->next();
    FAIL();
  } catch (const MTPError& e) {
    EXPECT_EQ(e.kind(), MTPError::Case::cacheLayoutInvalid);
  }
  EXPECT_EQ(pipeline.lastStats(), Gemma4MTPPipeline::Stats{});
}

TEST_F(MTPPipelineTest, ChatTemplatePromptIsTheSingleTurnPrompt) {
  const auto config = drafterFor(textConfig);
  auto drafter = std::make_shared<Gemma4AssistantDraftModel>(config, randomDrafterWeights(config, 7));
  Gemma4MTPPipeline pipeline(target, drafter);
  const auto ids = target->perform([](LoadedModel& m) {
    return m.tokenizer->encode("<bos><start_of_turn>user\nab<end_of_turn>\n<start_of_turn>model\n", false);
  });
  EXPECT_EQ(drain(pipeline.mtpStream("ab", 3, 6, true, false)), pieces(greedy(ids, 6)));
}

}  // namespace
}  // namespace tessary::gemma4
