#include "Gemma4/LLM/Generation.h"

#include <ATen/ops/from_blob.h>
#include <ATen/ops/full.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/sort.h>

#include <random>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/JsonText.h"
#include "Gemma4/Tensors/ModelWeights.h"

namespace tessary::gemma4 {
namespace {

std::int64_t pick(const at::Tensor& logits, const GenerateParameters& p, std::mt19937_64& random) {
  if (p.temperature <= 0) return logits.argmax().item<std::int64_t>();
  const at::Tensor probabilities = at::softmax(logits.div(p.temperature), -1);
  const auto [sorted, order] = at::sort(probabilities, -1, true);
  const float* prob = sorted.contiguous().data_ptr<float>();
  const at::Tensor orderLong = order.to(at::kLong).contiguous();
  const std::int64_t* index = orderLong.data_ptr<std::int64_t>();
  // The smallest set of likeliest tokens whose mass reaches topP.
  double mass = 0;
  std::int64_t kept = 0;
  while (kept < sorted.numel() && (kept == 0 || mass < p.topP)) mass += prob[kept++];
  std::uniform_real_distribution<double> uniform(0, mass);
  double draw = uniform(random);
  for (std::int64_t i = 0; i < kept; ++i) {
    draw -= prob[i];
    if (draw <= 0) return index[i];
  }
  return index[kept - 1];
}

int groupSizeOf(const json::Value& config) {
  if (config.contains("quantization") && config["quantization"].is_object()) {
    return config["quantization"].value("group_size", 64);
  }
  return 64;
}

}  // namespace

int modelFolderGroupSize(const std::filesystem::path& folder) {
  return groupSizeOf(json::parse(files::readFile(folder / "config.json")));
}

LoadedModel loadModelFolder(const std::filesystem::path& folder) {
  const std::string configText = files::readFile(folder / "config.json");
  const json::Value config = json::parse(configText);
  if (!config.contains("model_type") || !config["model_type"].is_string()) {
    throw TessaryError::invalidInput("config.json names no model_type");
  }
  LoadedModel loaded;
  loaded.model = ModelTypeRegistry::shared().create(config["model_type"].get<std::string>(), configText);
  loaded.model->loadWeights(loaded.model->sanitize(loadModelWeights(folder)), groupSizeOf(config));
  loaded.tokenizer = Gemma4TokenizerLoader::load(folder);
  return loaded;
}

std::vector<std::int64_t> generate(const LanguageModel& model, const std::vector<std::int64_t>& prompt,
                                   const GenerateParameters& parameters, const std::set<std::int64_t>& stopIds,
                                   const std::function<void(std::int64_t)>& onToken) {
  if (prompt.empty()) throw TessaryError::invalidInput("generation needs at least one prompt token");
  std::mt19937_64 random(parameters.seed);
  CacheList caches = model.newCache(parameters);
  at::Tensor input =
      at::from_blob(const_cast<std::int64_t*>(prompt.data()), {1, static_cast<std::int64_t>(prompt.size())}, at::kLong)
          .clone();
  std::vector<std::int64_t> out;
  while (static_cast<std::int64_t>(out.size()) < parameters.maxTokens) {
    const at::Tensor logits = model(input, &caches);
    const std::int64_t next = pick(logits.select(0, 0).select(0, -1).to(at::kFloat), parameters, random);
    out.push_back(next);
    if (onToken) onToken(next);
    if (stopIds.count(next)) break;
    input = at::full({1, 1}, next, at::kLong);
  }
  return out;
}

}  // namespace tessary::gemma4
