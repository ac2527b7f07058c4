// Adapters trained with the training library, taken by the pipeline's
// runtime backend: loaded or fused, the chat replies are the trained
// model's own greedy replies.
#include <gtest/gtest.h>
#include <torch/csrc/autograd/grad_mode.h>

#include <fstream>
#include <set>

#include <unistd.h>

#include "Core/Json/JsonText.h"
#include "Gemma4/Config/Gemma4Config.h"
#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/Multimodal/Gemma4StopTokens.h"
#include "Gemma4/Pipeline/Gemma4Pipeline.h"
#include "Gemma4/Pipeline/GemmaTurns.h"
#include "Gemma4/Tensors/ModelWeights.h"
#include "Gemma4/Text/RandomTextWeights.h"
#include "Gemma4/Training/AdamOptimizer.h"
#include "Gemma4/Training/Adapters.h"
#include "Gemma4/Training/Gemma4LoRAInference.h"
#include "Gemma4/Training/TrainingBatches.h"
#include "Gemma4/tests/Download/OwnerQueue.h"
#include "Gemma4/tests/Pipeline/TinyModelFolder.h"

namespace tessary::gemma4 {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxTokens = 6;

std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// The tiny model folder with its weights packed at `bits`.
fs::path writePackedModel(const fs::path& folder, int bits) {
  testing::writeTinyModel(folder);
  const std::string text = testing::tinyConfig();
  std::ofstream(folder / "config.json")
      << R"({"quantization": {"group_size": 32, "bits": )" + std::to_string(bits) + "}, " + text.substr(1);
  const auto config = json::decode<Gemma4Config>(json::parse(text)).textConfig;
  std::vector<StoredTensor> stored;
  for (const auto& [key, tensor] : randomTextWeights(config, {7, bits, 32})) stored.push_back({key, tensor, std::nullopt});
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".safetensors") fs::remove(entry.path());
  writeModelWeights(folder, stored, 16 << 20);
  return folder;
}

class PipelineAdapters : public ::testing::TestWithParam<std::optional<int>> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pipeline-adapters-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    model_ = GetParam() ? writePackedModel(root_ / "tiny", *GetParam()) : testing::writeTinyModel(root_ / "tiny");
    adapter_ = root_ / "adapter";
    fs::create_directories(adapter_);
    tokenizer_ = Gemma4TokenizerLoader::load(model_);
    prompt_ = tokenizer_->encode(renderGemmaTurns(Gemma4Pipeline::kDefaultSystemPrompt, {{"user", "hello"}}), false);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Teaches the last layer to answer the prompt with a fixed reply, and
  // saves the adapter folder.
  std::shared_ptr<TrainableGemma4Model> trainAdapter() {
    at::manual_seed(0);
    const auto config = json::decode<Gemma4Config>(json::parse(testing::tinyConfig())).textConfig;
    auto model = TrainableGemma4Model::load(config, loadModelWeights(model_), 32);
    convertToAdapters(*model, configuration_);
    EXPECT_EQ(model->module("language_model.model.layers.1.self_attn.q_proj.linear")->kind(),
              GetParam() ? "QuantizedLinear" : "Linear");
    model->train();
    std::vector<std::int32_t> sample(prompt_.begin(), prompt_.end());
    sample.insert(sample.end(), {20, 21, 22, 23, 1});
    TrainingBatchIterator batches({{sample, static_cast<std::int32_t>(prompt_.size())}}, 1, true);
    AdamOptimizer optimizer = AdamOptimizer::adam(3e-2f);
    for (int step = 0; step < 40; ++step) {
      const auto batch = batches.next();
      maskedLoss(*model, batch->tokens, batch->spans).loss.backward();
      optimizer.step(model->trainableParameters());
    }
    model->eval();
    std::ofstream(adapter_ / kAdapterConfigFile) << json::serialize(configuration_.toJson());
    saveTrainableWeights(*model, adapter_ / kAdapterWeightsFile);
    return model;
  }

  // The trained model's greedy reply, one whole-sequence pass a token.
  std::string greedyReply(const TrainableGemma4Model& model) const {
    at::NoGradGuard noGrad;
    std::set<std::int64_t> stops(kGemma4StopTokenIds.begin(), kGemma4StopTokenIds.end());
    if (const auto eos = tokenizer_->eosTokenId()) stops.insert(*eos);
    std::vector<std::int64_t> ids = prompt_, reply;
    for (int i = 0; i < kMaxTokens; ++i) {
      const at::Tensor logits = model.forward(at::tensor(ids, at::kLong).unsqueeze(0));
      const std::int64_t next = logits[0][-1].argmax().item<std::int64_t>();
      if (stops.contains(next)) break;
      ids.push_back(next);
      reply.push_back(next);
    }
    return tokenizer_->decode(reply, true);
  }

  std::exception_ptr run(const std::function<void(Gemma4Pipeline::Completion)>& operation) {
    std::optional<std::exception_ptr> done;
    operation([&](std::exception_ptr e) { done = e; });
    EXPECT_TRUE(owner_.pumpUntil([&] { return done.has_value(); }));
    return done.value_or(nullptr);
  }

  std::string chat(Gemma4Pipeline& pipeline) {
    std::optional<std::string> whole;
    pipeline.chat("hello", std::nullopt, 0, kMaxTokens, [&](std::optional<std::string> text, std::exception_ptr e) {
      if (e) ADD_FAILURE() << describe(e);
      whole = text.value_or("<error>");
    });
    EXPECT_TRUE(owner_.pumpUntil([&] { return whole.has_value(); }));
    return whole.value_or("<none>");
  }

  fs::path root_, model_, adapter_;
  std::vector<std::int64_t> prompt_;
  std::unique_ptr<Tokenizer> tokenizer_;
  AdapterConfiguration configuration_{.numLayers = 1, .fineTuneType = AdapterType::lora, .rank = 4, .scale = 2.0f};
  testing::OwnerQueue owner_;
};

TEST_P(PipelineAdapters, ATrainedAdapterLoadsAndFusesIntoTheLoadedModel) {
  const auto trained = trainAdapter();
  const std::string expected = greedyReply(*trained);
  ASSERT_EQ(expected, tokenizer_->decode({20, 21, 22, 23}, true));

  Gemma4Pipeline pipeline(owner_.post());
  ASSERT_FALSE(run([&](auto done) { pipeline.load(model_, false, done); }));
  const std::string base = chat(pipeline);
  ASSERT_NE(base, expected);

  const auto loadError = run([&](auto done) { pipeline.loadAdapter(adapter_, done); });
  ASSERT_FALSE(loadError) << describe(loadError);
  EXPECT_EQ(chat(pipeline), expected);
  EXPECT_TRUE(pipeline.isReady());

  // Fused into a freshly loaded model: the same replies, and a second fuse
  // builds on the first.
  ASSERT_FALSE(run([&](auto done) { pipeline.load(model_, false, done); }));
  EXPECT_EQ(chat(pipeline), base);
  const auto fuseError = run([&](auto done) { pipeline.fuseAdapter(adapter_, done); });
  ASSERT_FALSE(fuseError) << describe(fuseError);
  // Requantised, a packed base may round a close choice the other way.
  if (!GetParam()) EXPECT_EQ(chat(pipeline), expected);
  EXPECT_NE(chat(pipeline), base);
  ASSERT_FALSE(run([&](auto done) { pipeline.fuseAdapter(adapter_, done); }));
  EXPECT_NE(chat(pipeline), base);
}

TEST_P(PipelineAdapters, MissingOrMisfittingFoldersFailWithoutTouchingTheModel) {
  trainAdapter();
  Gemma4Pipeline pipeline(owner_.post());
  ASSERT_FALSE(run([&](auto done) { pipeline.load(model_, false, done); }));
  const std::string base = chat(pipeline);

  const auto missing = run([&](auto done) { pipeline.loadAdapter(root_ / "nowhere", done); });
  ASSERT_TRUE(missing);
  EXPECT_NE(describe(missing).find("adapter_config.json"), std::string::npos) << describe(missing);

  AdapterConfiguration otherRank = configuration_;
  otherRank.rank = 2;
  std::ofstream(adapter_ / kAdapterConfigFile) << json::serialize(otherRank.toJson());
  const auto misfit = run([&](auto done) { pipeline.fuseAdapter(adapter_, done); });
  ASSERT_TRUE(misfit);
  EXPECT_NE(describe(misfit).find("has shape"), std::string::npos) << describe(misfit);

  EXPECT_TRUE(pipeline.isReady());
  EXPECT_EQ(chat(pipeline), base);
}

INSTANTIATE_TEST_SUITE_P(Bases, PipelineAdapters, ::testing::Values(std::nullopt, 4),
                         [](const auto& info) { return info.param ? "fourBit" : "float"; });

}  // namespace
}  // namespace tessary::gemma4
