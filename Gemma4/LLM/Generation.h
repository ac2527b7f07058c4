// Loading a model folder through the registry, and token generation over
// the model's caches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "Gemma4/LLM/LanguageModel.h"
#include "Gemma4/LLM/Tokenizer.h"

namespace tessary::gemma4 {

struct LoadedModel {
  std::unique_ptr<LanguageModel> model;
  std::unique_ptr<Tokenizer> tokenizer;
};

// Reads "config.json" (its "model_type" picks the creator; a "quantization"
// entry's "group_size" applies to quantised weights, 64 otherwise), the
// safetensors weights through the model's sanitiser, and the tokenizer.
LoadedModel loadModelFolder(const std::filesystem::path& folder);

// The group size loadModelFolder reads quantised weights of the folder with.
int modelFolderGroupSize(const std::filesystem::path& folder);

// Runs the prompt through fresh caches, then emits up to maxTokens ids,
// stopping after the first id in `stopIds`. Greedy at temperature 0, else
// sampled from the top-p nucleus with a generator seeded by `seed`.
// `onToken`, when given, sees each id as soon as it is chosen.
std::vector<std::int64_t> generate(const LanguageModel& model, const std::vector<std::int64_t>& prompt,
                                   const GenerateParameters& parameters, const std::set<std::int64_t>& stopIds,
                                   const std::function<void(std::int64_t)>& onToken = {});

}  // namespace tessary::gemma4
