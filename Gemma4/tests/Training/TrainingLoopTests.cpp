#include <ATen/ops/equal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "Core/Files/AtomicFile.h"
#include "Core/Json/JsonText.h"
#include "Core/Base/TessaryError.h"
#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/Tensors/SafeTensors.h"
#include "Gemma4/Tokenizer/TinyTokenizerJson.h"
#include "Gemma4/Training/Adapters.h"
#include "Gemma4/Training/Gemma4LoRATrain.h"
#include "Profiler/Profiling/MLXProfiler.h"
#include "Profiler/Profiling/ProfilingSession.h"
#include "TinyModel.h"

namespace tessary::gemma4 {
namespace {

using testing::kGroupSize;
using testing::tinyConfig;
using testing::tinyWeights;

std::shared_ptr<TrainableGemma4Model> tinyModel(std::optional<int> bits = std::nullopt, std::int64_t vocabulary = 64) {
  Gemma4TextConfig config = tinyConfig();
  config.vocabSize = config.vocabSizePerLayerInput = vocabulary;
  return TrainableGemma4Model::load(config, tinyWeights(config, bits), kGroupSize);
}

TokenizedSample sample(std::size_t count, std::int32_t offset = 0) {
  TokenizedSample s;
  for (std::size_t i = 0; i < count; ++i) s.tokens.push_back(static_cast<std::int32_t>(3 + 5 * i) % 64);
  s.promptOffset = offset;
  return s;
}

class TrainingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("tessary-training-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST(MaskedLoss, CountsOnlyTargetsFromTheOffsetToTheEnd) {
  const auto model = tinyModel();
  struct Case {
    std::int32_t offset;
    std::int64_t counted;
  };
  for (const Case& c : {Case{4, 2 + 7}, Case{0, 5 + 7}, Case{6, 0 + 7}}) {
    TrainingBatchIterator batches({sample(6, c.offset), sample(8)}, 2, false);
    const auto batch = batches.next();
    const MaskedLoss loss = maskedLoss(*model, batch->tokens, batch->spans);
    EXPECT_EQ(loss.counted, c.counted) << c.offset;
    EXPECT_TRUE(std::isfinite(loss.loss.item<float>()));
  }
  TrainingBatchIterator allPrompt({sample(5, 5)}, 1, false);
  const auto batch = allPrompt.next();
  EXPECT_TRUE(std::isnan(maskedLoss(*model, batch->tokens, batch->spans).loss.item<float>()));
  EXPECT_EQ(evaluateLoss(*model, {}, 4), 0.0f);
}

struct Event {
  TrainingProgress::Kind kind;
  std::int64_t iteration;
  bool operator==(const Event&) const = default;
};

TEST_F(TrainingRun, CadencesStopsAndTheFinalWrite) {
  using Kind = TrainingProgress::Kind;
  const auto model = tinyModel();
  convertToAdapters(*model, {.numLayers = 1, .rank = 2, .scale = 1.0f});
  std::filesystem::create_directories(folder_);
  const std::filesystem::path weights = folder_ / "adapters.safetensors";
  std::vector<Event> events;
  auto record = [&](const TrainingProgress& p) {
    events.push_back({p.kind, p.iteration});
    if (p.kind == Kind::validation) EXPECT_EQ(p.loss, 0.0f);  // no validation samples
    return ProgressDisposition::more;
  };
  AdamOptimizer optimizer = AdamOptimizer::adam(1e-3f);
  trainLoRA(*model, {sample(6), sample(9), sample(4)}, {}, optimizer, 10, 2, 2, 5, 3, weights, false, record);
  std::vector<Event> expected{{Kind::validation, 0}, {Kind::train, 1}, {Kind::save, 2}, {Kind::train, 3},
                              {Kind::validation, 4}, {Kind::train, 5},  {Kind::save, 5}, {Kind::train, 7},
                              {Kind::save, 8},       {Kind::train, 9},  {Kind::validation, 9}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(optimizer.stepCount(), 10);
  EXPECT_EQ(SafeTensorsFile::open(weights).names().size(), model->trainableParameters().size());

  // A stop at the first validation ends after one step and still writes the weights.
  std::filesystem::remove(weights);
  events.clear();
  AdamOptimizer again = AdamOptimizer::adam(1e-3f);
  trainLoRA(*model, {sample(6)}, {sample(5)}, again, 10, 1, 2, 50, 1000, weights, false, [&](const TrainingProgress& p) {
    events.push_back({p.kind, p.iteration});
    return ProgressDisposition::stop;
  });
  EXPECT_EQ(events, (std::vector<Event>{{Kind::validation, 0}}));
  EXPECT_EQ(again.stepCount(), 1);
  EXPECT_TRUE(std::filesystem::exists(weights));
}

TEST_F(TrainingRun, ABatchWithNothingCountedLeavesTheAdapterAlone) {
  const auto model = tinyModel();
  convertToAdapters(*model, {.numLayers = 1, .rank = 2, .scale = 1.0f});
  TensorMap before = trainableWeights(*model);
  for (auto& entry : before) entry.second = entry.second.clone();  // the parameters change in place
  std::vector<float> reported;
  AdamOptimizer optimizer = AdamOptimizer::adam(1e-2f);
  // The offset lies past the end, as a prompt ending in the answer marker gives.
  trainLoRA(*model, {sample(4, 7)}, {}, optimizer, 3, 1, 1, 100, 1, std::nullopt, false,
            [&](const TrainingProgress& p) {
              if (p.kind == TrainingProgress::Kind::train) reported.push_back(p.loss);
              return ProgressDisposition::more;
            });
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_TRUE(std::isnan(reported[0]));
  EXPECT_EQ(optimizer.stepCount(), 0);
  for (const auto& [path, tensor] : trainableWeights(*model)) EXPECT_TRUE(at::equal(tensor, before.at(path))) << path;
}

// Standard output of `body`; its error is rethrown after the capture ends.
template <class Body>
std::string printedBy(Body&& body) {
  ::testing::internal::CaptureStdout();
  std::exception_ptr failure;
  try {
    body();
  } catch (...) {
    failure = std::current_exception();
  }
  std::string printed = ::testing::internal::GetCapturedStdout();
  if (failure) std::rethrow_exception(failure);
  return printed;
}

Gemma4LoRATrain::TrainingConfig runConfig(Gemma4LoRATrain::FineTuneType type, const std::filesystem::path& out) {
  return {type, 2, 1.0f, std::nullopt, Gemma4LoRADefaults::ModelFamily::a4b, 1e-3f, 2, 2, 1, 10, 10, out,
          true, 1.0f, false};
}

TEST_F(TrainingRun, AdapterRunWritesItsFilesAndLines) {
  // Room for the answer marker's ids.
  Gemma4TrainingContainer container(tinyModel(std::nullopt, 4400), nullptr);
  const std::vector<std::vector<std::int32_t>> train{{2, 105, 4368, 108, 7, 8}, {5, 6, 7}, {9}, {}};
  const std::string printed = printedBy([&] {
    Gemma4LoRATrain::train(container, train, {{1, 2, 3}}, runConfig(Gemma4LoRATrain::FineTuneType::dora, folder_),
                           [](const TrainingProgress&) { return ProgressDisposition::more; });
  });

  const auto [trainable, total] =
      container.perform([](TrainableGemma4Model& m, const Tokenizer*) { return Gemma4LoRATrain::parameterCounts(m); });
  char share[32];
  std::snprintf(share, sizeof share, "%.2f", 100.0 * static_cast<double>(trainable) / static_cast<double>(total));
  // a4b adapts its last 10 layers: all six of the tiny model. Responses: 2 and 3 tokens.
  EXPECT_EQ(printed, "Parametres trainables: " + std::to_string(trainable) + " / " + std::to_string(total) + " (" +
                         share + "%)\nTrain: 2 samples (avg response: 2 tokens)\nAdapter sauvegarde dans " +
                         folder_.string() + "\n");
  const json::Value config = json::parse(files::readFile(folder_ / "adapter_config.json"));
  EXPECT_EQ(config, json::parse(R"({"num_layers":10,"fine_tune_type":"dora","lora_parameters":{"rank":2,"scale":1.0}})"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "adapters.safetensors"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "training_trace.json"));
}

TEST_F(TrainingRun, FullRunTrainsEveryFloatWeightAndStoresPackedWords) {
  Gemma4TrainingContainer container(tinyModel(4), nullptr);
  auto config = runConfig(Gemma4LoRATrain::FineTuneType::full, folder_);
  config.maskPrompt = false;
  const std::string printed = printedBy([&] {
    Gemma4LoRATrain::train(container, {{5, 6, 7, 8}}, {}, config,
                           [](const TrainingProgress&) { return ProgressDisposition::more; });
  });
  EXPECT_EQ(printed.rfind("Mode: Full Fine-Tuning (tous les poids)\n", 0), 0u) << printed;
  EXPECT_NE(printed.find("Train: 1 samples (avg total: 4 tokens)\n"), std::string::npos) << printed;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "adapter_config.json"));
  const SafeTensorsFile saved = SafeTensorsFile::open(folder_ / "model.safetensors");
  EXPECT_EQ(saved.info("language_model.model.layers.0.self_attn.q_proj.weight").dtype, DType::U32);
  EXPECT_EQ(saved.info("language_model.model.norm.weight").dtype, DType::F32);
  // The packed base is untouched; the norms moved.
  const TensorMap original = tinyWeights(tinyConfig(), 4);
  EXPECT_TRUE(at::equal(saved.tensor("language_model.model.layers.0.self_attn.q_proj.weight"),
                        original.at("language_model.model.layers.0.self_attn.q_proj.weight")));
  EXPECT_FALSE(at::equal(saved.tensor("language_model.model.norm.weight"), original.at("language_model.model.norm.weight")));
}

TEST_F(TrainingRun, ProfiledRunPrintsItsSummaryAndWritesTheTrace) {
  profiler::MLXProfiler& shared = profiler::MLXProfiler::shared();
  shared.setActiveSession(std::make_shared<profiler::ProfilingSession>(profiler::ProfilingConfig{}));
  Gemma4TrainingContainer container(tinyModel(), nullptr);
  auto config = runConfig(Gemma4LoRATrain::FineTuneType::lora, folder_);
  config.enableProfiling = true;
  config.maskPrompt = false;
  std::string printed;
  try {
    printed = printedBy([&] {
      Gemma4LoRATrain::train(container, {{5, 6, 7, 8}, {9, 10, 11}}, {{1, 2, 3}}, config,
                             [](const TrainingProgress&) { return ProgressDisposition::more; });
    });
  } catch (...) {
    shared.setActiveSession(nullptr);
    shared.disable();
    throw;
  }
  shared.setActiveSession(nullptr);
  shared.disable();
  const auto summary = printed.find("\n\n--- Training Summary ---\nIterations: ");
  ASSERT_NE(summary, std::string::npos) << printed;
  for (const char* line : {"\nLoss finale: ", "\nMeilleure loss: ", "\nTokens/sec moyen: ", "\nMemoire pic: ",
                           "\nDuree totale: "}) {
    EXPECT_NE(printed.find(line, summary), std::string::npos) << line;
  }
  EXPECT_NE(printed.find("\nTrace Chrome exportee: " + (folder_ / "training_trace.json").string() +
                         "\nAdapter sauvegarde dans "),
            std::string::npos)
      << printed;
  EXPECT_TRUE(std::filesystem::exists(folder_ / "training_trace.json"));
}

TEST(TrainerEvaluation, MeanLossOfEncodedTextsAndNoTokenizer) {
  const auto model = tinyModel(std::nullopt, 512);
  const std::shared_ptr<const Tokenizer> tokenizer = makeJsonBpeTokenizer(tinyTokenizerJson(512), "<bos>", "<eos>");
  Gemma4TrainingContainer container(model, tokenizer);
  const std::vector<std::string> texts{"hello there", "a longer text to score"};
  std::vector<TokenizedSample> samples;
  for (const std::string& text : texts) {
    const auto ids = tokenizer->encode(text, true);
    samples.push_back({std::vector<std::int32_t>(ids.begin(), ids.end()), 0});
  }
  const float loss = Gemma4LoRATrain::evaluate(container, texts, 1);
  EXPECT_GT(loss, 0.0f);
  EXPECT_FLOAT_EQ(loss, evaluateLoss(*model, samples, 1));
  Gemma4TrainingContainer without(tinyModel(), nullptr);
  EXPECT_THROW(Gemma4LoRATrain::evaluate(without, texts, 1), TessaryError);
}

}  // namespace
}  // namespace tessary::gemma4
