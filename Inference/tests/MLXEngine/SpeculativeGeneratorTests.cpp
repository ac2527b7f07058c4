// Speculative generation over tiny models must pass on exactly the tokens
// that the target alone produces, whatever the drafter proposes, also once
// the sliding-window caches have wrapped and can no longer be trimmed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Multimodal/Gemma4MultimodalRegistration.h"
#include "Inference/MLXEngine/ChatSession.h"
#include "Inference/MLXEngine/GemmaTurnTokenizer.h"
#include "Inference/MLXEngine/ModelContainer.h"
#include "Inference/MLXEngine/SpeculativeGenerator.h"
#include "TinyGemma.h"

namespace tessary::inference::mlxengine {
namespace {

namespace fs = std::filesystem;
using testmodels::TinyModelShape;

class TinyModels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testmodels::useOneComputeThread();
    root = fs::temp_directory_path() / ("mlx-speculative-" + std::to_string(::getpid()));
    fs::remove_all(root);
    gemma4::Gemma4MultimodalRegistration::registerModelTypes(true);
    const auto write = [](const std::string& name, TinyModelShape shape) {
      testmodels::writeTinyGemma(root / name, shape);
      return root / name;
    };
    // A short window, so that long prompts wrap the sliding-window caches.
    const fs::path targetFolder = write("target", {1, 272, 16});
    target = loadContainer(targetFolder, gemmaTokenizerFolderLoader());
    twinDrafter = loadDrafter(targetFolder, gemmaTokenizerFolderLoader());
    otherDrafter = loadDrafter(write("other", {2, 272, 16}), gemmaTokenizerFolderLoader());
    wideDrafter = loadDrafter(write("wide", {3, 300, 16}), gemmaTokenizerFolderLoader());
  }
  static void TearDownTestSuite() {
    target.reset();
    twinDrafter.reset();
    otherDrafter.reset();
    wideDrafter.reset();
    fs::remove_all(root);
  }

  static std::vector<std::int64_t> promptFor(const std::string& user) {
    return target->perform(
        [&](ModelContext& context) { return context.prepare(chatMessages({}, user), {}); });
  }

  static std::vector<std::int64_t> dense(const std::vector<std::int64_t>& prompt,
                                         const GenerationParameters& p) {
    std::vector<std::int64_t> tokens;
    target->perform([&](ModelContext& context) {
      generateDense(*context.model, prompt, p, context.stopIds, [&](std::int64_t t) { tokens.push_back(t); });
    });
    return tokens;
  }

  static std::vector<std::int64_t> speculative(const DrafterBox& drafter,
                                               const std::vector<std::int64_t>& prompt,
                                               const GenerationParameters& p,
                                               SpeculativeCompletion* completion) {
    std::vector<std::int64_t> tokens;
    target->perform([&](ModelContext& context) {
      *completion = generateSpeculative(*context.model, *drafter.model, prompt, p, context.stopIds, 4,
                                        [&](std::int64_t t) { tokens.push_back(t); });
    });
    return tokens;
  }

  static inline fs::path root;
  static inline std::shared_ptr<ModelContainer> target;
  static inline std::shared_ptr<DrafterBox> twinDrafter, otherDrafter, wideDrafter;
};

TEST_F(TinyModels, SpeculativeTokensEqualTheTargetsOwnTokenForToken) {
  const std::string shortUser = "Hi";    // the caches stay within the window for a while
  const std::string longUser(120, 'x');  // past the window before the first block
  struct Case {
    const char* name;
    const DrafterBox* drafter;
    std::string user;
    std::optional<std::int64_t> maxTokens;
    float temperature;
  } cases[] = {
      {"twin, short", twinDrafter.get(), shortUser, 40, 0},
      {"twin, long", twinDrafter.get(), longUser, 40, 0},
      {"other, short", otherDrafter.get(), shortUser, 40, 0},
      {"other, long", otherDrafter.get(), longUser, 40, 0},
      {"other, one token", otherDrafter.get(), shortUser, 1, 0},
      {"twin, six tokens", twinDrafter.get(), longUser, 6, 0},
      // Sampling: each kept token is the target's own draw, so the same seed gives the same tokens.
      {"other, sampled", otherDrafter.get(), longUser, 30, 0.9f},
      {"twin, sampled", twinDrafter.get(), shortUser, 30, 0.9f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GenerationParameters p;
    p.temperature = c.temperature;
    p.maxTokens = c.maxTokens;
    p.seed = 7;
    const auto prompt = promptFor(c.user);
    const auto plain = dense(prompt, p);
    SpeculativeCompletion completion;
    const auto drafted = speculative(*c.drafter, prompt, p, &completion);
    EXPECT_EQ(drafted, plain);
    EXPECT_EQ(completion.generatedTokens, static_cast<std::int64_t>(drafted.size()));
    EXPECT_LE(static_cast<std::int64_t>(drafted.size()), *c.maxTokens);
    if (*c.maxTokens >= 6) {
      EXPECT_GE(plain.size(), 6u) << "the tiny model stopped too early to show much";
    }
    ASSERT_TRUE(completion.proposed && completion.accepted);
    EXPECT_LE(*completion.accepted, *completion.proposed);
    if (c.drafter == twinDrafter.get() && c.temperature == 0) {
      // The target's twin always agrees: every draft is kept.
      EXPECT_GT(*completion.proposed, 0);
      EXPECT_EQ(*completion.accepted, *completion.proposed);
    }
    if (c.drafter == otherDrafter.get() && *c.maxTokens > 1) {
      EXPECT_LT(*completion.accepted, *completion.proposed);
    }
  }
}

TEST_F(TinyModels, ADrafterWithAnotherVocabularyFailsBeforeAnyToken) {
  GenerationParameters p;
  p.temperature = 0;
  p.maxTokens = 10;
  const auto prompt = promptFor("Hi");
  int passedOn = 0;
  target->perform([&](ModelContext& context) {
    try {
      generateSpeculative(*context.model, *wideDrafter->model, prompt, p, context.stopIds, 4,
                          [&](std::int64_t) { ++passedOn; });
      ADD_FAILURE() << "the mismatch went unnoticed";
    } catch (const TessaryError& error) {
      EXPECT_EQ(error.kind(), TessaryError::Case::unsupported);
      EXPECT_NE(error.message().find("vocabulary (300 tokens)"), std::string::npos) << error.message();
    }
  });
  EXPECT_EQ(passedOn, 0);
}

}  // namespace
}  // namespace tessary::inference::mlxengine
