#include <ATen/ops/allclose.h>
#include <ATen/ops/equal.h>
#include <ATen/ops/randn.h>
#include <gtest/gtest.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "Core/Base/TessaryError.h"
#include "Gemma4/Text/WeightReader.h"
#include "Gemma4/Training/Gemma4DrafterTraining.h"
#include "Gemma4/tests/MTP/TinyDrafter.h"
#include "TinyModel.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;
using Training = Gemma4DrafterTraining;
using Chunks = std::vector<std::vector<std::int32_t>>;

// The full layer's heads as wide as the tiny target's full-attention keys.
Gemma4AssistantConfig drafterConfig(bool ordered, bool tied) { return testing::tinyDrafterConfig(ordered, tied, 32); }

TensorMap drafterWeights(const Gemma4AssistantConfig& config, std::uint64_t seed = 3) {
  return Gemma4DrafterSanitizer::sanitize(randomDrafterWeights(config, seed), config.tieWordEmbeddings);
}

// In the tiny target (sliding, sliding, full, sliding, then two sharing
// layers) the last layers that own keys and values.
constexpr std::int64_t kLastFull = 2;
constexpr std::int64_t kLastSliding = 3;

std::vector<std::int32_t> counting(std::int32_t first, std::size_t count) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::int32_t>((first + 7 * i) % 64));
  return out;
}

class DrafterTraining : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tessary-drafter-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::shared_ptr<TrainableAssistantDraftModel> drafter(bool ordered = false, bool tied = true) const {
    const auto config = drafterConfig(ordered, tied);
    return TrainableAssistantDraftModel::load(config, drafterWeights(config));
  }
  // Captures standard output around a training run.
  std::string train(TrainableAssistantDraftModel& model, const Chunks& trainSamples, const Chunks& validSamples,
                    AdamOptimizer& optimizer, const Training::TrainConfig& config,
                    const Training::Progress& progress = {}) const {
    ::testing::internal::CaptureStdout();
    try {
      Training::train(model, target_, trainSamples, validSamples, kLastFull, kLastSliding, optimizer, config, progress);
    } catch (...) {
      lastOutput_ = ::testing::internal::GetCapturedStdout();
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }

  Gemma4TextConfig targetConfig_ = testing::tinyConfig();
  TensorMap targetWeights_ = testing::tinyWeights(targetConfig_, std::nullopt, 5);
  Gemma4LanguageModel target_{targetConfig_, WeightReader(targetWeights_, testing::kGroupSize).child("language_model")};
  fs::path folder_;
  mutable std::string lastOutput_;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DrafterTrainingTables, ChunksValidationBatchesAndTheBestFile) {
  const Chunks samples{counting(0, 600), counting(1, 255), counting(2, 512)};
  const Chunks chunks = Training::chunks(samples, 256);
  ASSERT_EQ(chunks.size(), 4u);  // 2 + 0 + 2; the last 88 tokens of the first sample are dropped
  const auto slice = [&](std::size_t sample, std::size_t from) {
    return std::vector<std::int32_t>(samples[sample].begin() + from, samples[sample].begin() + from + 256);
  };
  EXPECT_EQ(chunks, (Chunks{slice(0, 0), slice(0, 256), slice(2, 0), slice(2, 256)}));
  EXPECT_EQ(Training::chunks({counting(0, 3)}, 3).size(), 1u);
  EXPECT_TRUE(Training::chunks({{}, counting(0, 2)}, 3).empty());

  using Batches = std::vector<std::vector<std::size_t>>;
  struct Case {
    std::size_t chunks;
    std::int64_t batchSize, validBatches;
    Batches expected;
  };
  const std::vector<Case> cases{
      {3, 2, 8, {{0, 1}}},                  // 3 / 2 = 1 batch
      {1, 4, 8, {{0, 0, 0, 0}}},            // too few: the batch wraps around
      {10, 2, 3, {{0, 1}, {2, 3}, {4, 5}}},  // capped by validBatches
      {5, 2, 8, {{0, 1}, {2, 3}}},
      {3, 0, 8, {{0}, {1}, {2}}},            // a batch size below 1 counts as 1
      {4, 2, 0, {{0, 1}}},                   // at least one batch
      {0, 2, 8, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Training::validationBatches(c.chunks, c.batchSize, c.validBatches), c.expected)
        << c.chunks << " chunks, batches of " << c.batchSize;
  }

  EXPECT_EQ(Training::bestFile("/runs/drafter.safetensors"), fs::path("/runs/drafter.best.safetensors"));
  EXPECT_EQ(Training::bestFile("/runs/drafter"), fs::path("/runs/drafter.best.safetensors"));
}

TEST_F(DrafterTraining, TheTrainableDrafterIsTheRuntimeDrafter) {
  const SharedKVMap shared{{"full_attention", {at::randn({2, 1, 6, 32}), at::randn({2, 1, 6, 32})}},
                           {"sliding_attention", {at::randn({2, 1, 6, 16}), at::randn({2, 1, 6, 16})}}};
  const at::Tensor inputs = at::randn({2, 5, 64});
  at::NoGradGuard noGrad;
  for (const bool ordered : {false, true}) {
    for (const bool tied : {false, true}) {
      const auto config = drafterConfig(ordered, tied);
      const TensorMap weights = drafterWeights(config);
      const auto trainable = TrainableAssistantDraftModel::load(config, weights);
      const Gemma4AssistantDraftModel runtime(config, weights);
      const auto [hidden, logits] = trainable->trainForward(
          inputs, shared, 1, {{kFullAttention, AttentionMask::causal()}, {kSlidingAttention, AttentionMask::causal()}});
      const auto [runtimeHidden, runtimeLogits] = runtime.trainForward(inputs, shared, 1, AttentionMask::causal());
      EXPECT_TRUE(at::allclose(hidden, runtimeHidden, 1e-4, 1e-5)) << ordered << tied;
      EXPECT_TRUE(at::allclose(logits, runtimeLogits, 1e-4, 1e-5)) << ordered << tied;
      EXPECT_EQ(trainable->module("model.layers.0.self_attn.k_proj"), nullptr);

      // Written weights load into the runtime's drafter as they are.
      writeDrafterWeights(*trainable, folder_ / "drafter.safetensors");
      const TensorMap written = loadSafeTensors(folder_ / "drafter.safetensors");
      EXPECT_FALSE(written.contains("model.layers.0.self_attn.k_proj.weight"));
      const Gemma4AssistantDraftModel reloaded(config, Gemma4DrafterSanitizer::sanitize(written, tied));
      EXPECT_TRUE(at::equal(reloaded.trainForward(inputs, shared, 1, AttentionMask::causal()).second, runtimeLogits));
    }
  }
  auto extra = drafterWeights(drafterConfig(false, true));
  extra["model.layers.0.self_attn.w_proj.weight"] = at::randn({16, 24});
  EXPECT_THROW(TrainableAssistantDraftModel::load(drafterConfig(false, true), extra), TessaryError);
}

TEST_F(DrafterTraining, DrafterPositionsNeverSeeTheTargetsNextKey) {
  const auto model = drafter();
  const std::int64_t length = 7;  // drafter positions; the target has one more
  SharedKVMap shared{{"full_attention", {at::randn({1, 1, length + 1, 32}), at::randn({1, 1, length + 1, 32})}},
                     {"sliding_attention", {at::randn({1, 1, length + 1, 16}), at::randn({1, 1, length + 1, 16})}}};
  const at::Tensor inputs = at::randn({1, length, 64});
  const std::int64_t window = targetConfig_.slidingWindow;  // 4
  at::NoGradGuard noGrad;
  const at::Tensor before = Training::drafterLogits(*model, inputs, shared, window);

  // Keys and values of position p + 1 = 3 changed on both kinds: positions 0 to 2 keep their logits.
  SharedKVMap changed = shared;
  for (auto& [kind, kv] : changed) {
    kv.first = kv.first.clone();
    kv.second = kv.second.clone();
    kv.first.select(2, 3).add_(5.0);
    kv.second.select(2, 3).add_(5.0);
  }
  const at::Tensor after = Training::drafterLogits(*model, inputs, changed, window);
  EXPECT_TRUE(at::equal(after.slice(1, 0, 3), before.slice(1, 0, 3)));
  EXPECT_FALSE(at::allclose(after.select(1, 3), before.select(1, 3)));

  // A sliding layer sees only the last `window` positions: once past them, position 0 changes nothing.
  SharedKVMap early = shared;
  early["sliding_attention"].second = shared.at("sliding_attention").second.clone();
  early["sliding_attention"].second.select(2, 0).add_(5.0);
  const at::Tensor fromEarly = Training::drafterLogits(*model, inputs, early, window);
  EXPECT_FALSE(at::allclose(fromEarly.select(1, 0), before.select(1, 0)));
  EXPECT_TRUE(at::equal(fromEarly.slice(1, window), before.slice(1, window)));
}

TEST_F(DrafterTraining, TheLossCountsItsPositionsAndOnlyTrainsTheDrafter) {
  const auto model = drafter(true, false);
  model->train();
  const at::Tensor tokens = at::tensor(std::vector<std::int32_t>{4, 9, 33, 1, 60, 2, 17, 5, 63, 9, 40, 0}).reshape({2, 6});
  const auto loss = Training::drafterLoss(*model, target_, tokens, kLastFull, kLastSliding);
  EXPECT_EQ(loss.ntoks.item<std::int64_t>(), 8);  // 2 × (6 − 2)
  ASSERT_TRUE(std::isfinite(loss.loss.item<float>()));
  loss.loss.backward();
  EXPECT_TRUE(model->module("pre_projection")->parameter("weight").grad().defined());
  EXPECT_TRUE(model->module("model.layers.1.self_attn.q_proj")->parameter("weight").grad().defined());
  EXPECT_EQ(Training::drafterLoss(*model, target_, tokens.slice(1, 0, 3), kLastFull, kLastSliding).ntoks.item<int>(), 2);

  for (const auto [full, sliding] : {std::pair<std::int64_t, std::int64_t>{99, kLastSliding}, {kLastFull, -1}}) {
    try {
      Training::drafterLoss(*model, target_, tokens, full, sliding);
      ADD_FAILURE() << "a missing layer was accepted";
    } catch (const TessaryError& e) {
      EXPECT_NE(std::string(e.what()).find("Cannot extract shared K/V from target intermediates"), std::string::npos);
    }
  }
  EXPECT_THROW(Training::drafterLoss(*model, target_, tokens.slice(1, 0, 2), kLastFull, kLastSliding), TessaryError);
}

TEST_F(DrafterTraining, TrainingLowersTheDistillationLoss) {
  const auto model = drafter();
  const Chunks samples{counting(3, 16)};
  const at::Tensor batch = at::tensor(samples.front()).reshape({1, 16});
  const auto lossNow = [&] {
    at::NoGradGuard noGrad;
    return Training::drafterLoss(*model, target_, batch, kLastFull, kLastSliding).loss.item<float>();
  };
  const float before = lossNow();
  AdamOptimizer optimizer = AdamOptimizer::adam(1e-2f);
  // One chunk and batches of two: chunks are drawn with replacement.
  train(*model, samples, {}, optimizer, {.iterations = 20, .batchSize = 2, .seqLen = 16, .stepsPerReport = 20});
  EXPECT_LT(lossNow(), before * 0.5f);
  EXPECT_TRUE(model->isTraining());
}

TEST_F(DrafterTraining, GoldenLinesCadencesAndFiles) {
  const auto model = drafter();
  const fs::path weights = folder_ / "drafter.safetensors";
  const fs::path best = folder_ / "drafter.best.safetensors";
  // 3 training chunks, 1 validation chunk.
  const Chunks trainSamples{counting(1, 13), counting(5, 6)};
  const Chunks validSamples{counting(9, 8)};
  AdamOptimizer optimizer = AdamOptimizer::adam(1e-2f);
  std::vector<std::pair<std::int64_t, float>> reports;
  const std::string out = train(*model, trainSamples, validSamples, optimizer,
                                {.iterations = 4, .batchSize = 2, .seqLen = 6, .stepsPerReport = 2, .stepsPerValid = 2,
                                 .saveEvery = 4, .weightsURL = weights},
                                [&](std::int64_t step, float mean) { reports.emplace_back(step, mean); });
  const std::vector<std::string> lines = linesOf(out);
  ASSERT_EQ(lines.size(), 8u) << out;
  EXPECT_EQ(lines[0], "[drafter-train] 3 train chunks, 1 valid chunks (longueur 6)");
  const std::regex trainLine(R"(\[drafter-train\] iter (\d)/4  train_loss=(\d+\.\d{4})  \d+\.\d it/s)");
  const std::regex validLine(R"(\[drafter-train\] iter (\d)/4  valid_loss=(\d+\.\d{4})  \(n=1 batches\)(  \[BEST\])?)");
  std::smatch m;
  ASSERT_EQ(reports.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(std::regex_match(lines[1 + 2 * i], m, trainLine)) << lines[1 + 2 * i];
    EXPECT_EQ(std::stoi(m[1]), 2 * (i + 1));
    EXPECT_EQ(reports[i].first, 2 * (i + 1));
    EXPECT_NEAR(std::stod(m[2]), reports[i].second, 1e-4);
  }
  ASSERT_TRUE(std::regex_match(lines[2], m, validLine)) << lines[2];
  EXPECT_TRUE(m[3].matched);  // the first validation always improves on infinity
  const double firstValid = std::stod(m[2]);
  ASSERT_TRUE(std::regex_match(lines[4], m, validLine)) << lines[4];
  const double secondValid = std::stod(m[2]);
  EXPECT_EQ(m[3].matched, secondValid < firstValid) << lines[4];
  EXPECT_EQ(lines[5], "[drafter-train] checkpoint saved to " + weights.string());
  EXPECT_EQ(lines[6], "[drafter-train] final weights saved to " + weights.string());
  char bestLine[256];
  std::snprintf(bestLine, sizeof bestLine, "[drafter-train] best valid_loss=%.4f saved to %s",
                std::min(firstValid, secondValid), best.c_str());
  EXPECT_EQ(lines[7], bestLine);
  EXPECT_TRUE(fs::exists(weights));
  EXPECT_TRUE(fs::exists(best));
  const Gemma4AssistantDraftModel reloaded(drafterConfig(false, true), loadSafeTensors(weights));

  // No steps: only the final weights, and no best line without a validation.
  fs::remove(weights);
  EXPECT_EQ(train(*model, trainSamples, validSamples, optimizer, {.iterations = 0, .seqLen = 6, .weightsURL = weights}),
            "[drafter-train] 3 train chunks, 1 valid chunks (longueur 6)\n"
            "[drafter-train] final weights saved to " + weights.string() + "\n");
  EXPECT_TRUE(fs::exists(weights));
}

TEST_F(DrafterTraining, AnEqualValidationLossIsNoNewBest) {
  const auto model = drafter();
  const fs::path weights = folder_ / "drafter.safetensors";
  const fs::path best = folder_ / "drafter.best.safetensors";
  // Nothing moves at a zero learning rate, so every validation gives the same loss.
  AdamOptimizer still({.learningRate = 0});
  const std::string out =
      train(*model, {counting(1, 6)}, {counting(2, 6)}, still,
            {.iterations = 3, .seqLen = 6, .stepsPerReport = 1, .stepsPerValid = 1, .saveEvery = 100,
             .weightsURL = weights},
            [&](std::int64_t step, float) {
              if (step == 2) fs::remove(best);  // a new best would write it again
            });
  const auto lines = linesOf(out);
  ASSERT_EQ(lines.size(), 9u) << out;
  EXPECT_NE(lines[2].find("  [BEST]"), std::string::npos);
  EXPECT_EQ(lines[4].find("[BEST]"), std::string::npos);
  EXPECT_EQ(lines[6].find("[BEST]"), std::string::npos);
  EXPECT_FALSE(fs::exists(best));
}

TEST_F(DrafterTraining, NoChunksAndFailedWritesStopTheRun) {
  const auto model = drafter();
  AdamOptimizer optimizer = AdamOptimizer::adam(1e-3f);
  try {
    train(*model, {counting(0, 255), counting(1, 10)}, {}, optimizer, {.weightsURL = folder_ / "d.safetensors"});
    ADD_FAILURE() << "no chunks were accepted";
  } catch (const Gemma4DrafterTrainingError& e) {
    EXPECT_EQ(e.domain(), "DrafterTraining");
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.errorDescription(), "No chunks of length 256 found in samples");
  }
  EXPECT_TRUE(lastOutput_.empty());
  EXPECT_FALSE(fs::exists(folder_ / "d.safetensors"));

  const fs::path unwritable = folder_ / "missing" / "d.safetensors";
  EXPECT_ANY_THROW(train(*model, {counting(0, 6)}, {}, optimizer,
                         {.iterations = 2, .seqLen = 6, .stepsPerReport = 1, .saveEvery = 1, .weightsURL = unwritable}));
  const auto lines = linesOf(lastOutput_);
  ASSERT_EQ(lines.size(), 2u) << lastOutput_;  // the chunk line and step 1's report, then the failed checkpoint
  EXPECT_EQ(lines[1].find("[drafter-train] iter 1/2  train_loss="), 0u);
}

}  // namespace
}  // namespace tessary::gemma4
