#include "Gemma4/Multimodal/Gemma4StopTokens.h"

#include <ATen/ops/full.h>
#include <ATen/ops/tensor.h>

#include <algorithm>

#include "Core/Base/TessaryError.h"

namespace tessary::gemma4 {

bool isGemma4StopToken(std::int64_t id) {
  return std::find(kGemma4StopTokenIds.begin(), kGemma4StopTokenIds.end(), id) != kGemma4StopTokenIds.end();
}

std::vector<std::int64_t> greedyDecode(const LanguageModel& model, const std::vector<std::int64_t>& prompt,
                                       std::int64_t maxNewTokens) {
  if (prompt.empty()) throw TessaryError::invalidInput("decoding needs at least one prompt token");
  GenerateParameters parameters;
  parameters.maxTokens = maxNewTokens;
  CacheList caches = model.newCache(parameters);
  at::Tensor input = at::tensor(prompt, at::kLong).unsqueeze(0);
  std::vector<std::int64_t> out;
  while (static_cast<std::int64_t>(out.size()) < maxNewTokens) {
    const at::Tensor logits = model(input, &caches);
    const std::int64_t next = logits.select(0, 0).select(0, -1).argmax().item<std::int64_t>();
    if (isGemma4StopToken(next)) break;
    out.push_back(next);
    input = at::full({1, 1}, next, at::kLong);
  }
  return out;
}

}  // namespace tessary::gemma4
