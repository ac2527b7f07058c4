#include "Gemma4/MTP/Gemma4MTPPipeline.h"

#include <ATen/ops/argmax.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/tensor.h>

#include <cxxabi.h>

#include <algorithm>
#include <optional>
#include <typeinfo>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Task.h"
#include "Gemma4/LLM/Gemma4LLMModel.h"
#include "Gemma4/MTP/SpeculativeWalk.h"
#include "Gemma4/Multimodal/Gemma4MultimodalLLMModel.h"
#include "Gemma4/Prompt/Gemma4Processor.h"

namespace tessary::gemma4 {
namespace {

std::string typeName(const LanguageModel& model) {
  const char* mangled = typeid(model).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

std::vector<std::int32_t> idsOf(const at::Tensor& tensor) {
  const at::Tensor flat = tensor.flatten().to(at::kLong).contiguous();
  std::vector<std::int32_t> ids(static_cast<std::size_t>(flat.numel()));
  for (std::int64_t i = 0; i < flat.numel(); ++i) ids[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(flat[i].item<std::int64_t>());
  return ids;
}

at::Tensor row(const std::vector<std::int64_t>& ids) { return at::tensor(ids, at::kLong).unsqueeze(0); }

// The positions a wrapped sliding cache holds can no longer be trimmed: a
// block that would wrap one is verified on copies kept for restoring.
bool blockWouldWrap(const CacheList& cache, int blockSize) {
  for (const auto& c : cache)
    if (c && c->maxSize() && c->offset() + blockSize >= *c->maxSize()) return true;
  return false;
}

CacheList copies(const CacheList& cache) {
  CacheList out;
  for (const auto& c : cache) out.push_back(c ? c->copy() : nullptr);
  return out;
}

}  // namespace

struct Gemma4MTPPipeline::Request {
  std::optional<std::string> prompt;
  std::vector<std::int64_t> tokenIds;
  int blockSize = 2;
  int maxTokens = 0;
  bool useChatTemplate = false;
  bool sequentialVerify = false;
};

Gemma4MTPPipeline::Gemma4MTPPipeline(std::shared_ptr<Gemma4LoadedContainer> target,
                                     std::shared_ptr<Gemma4BlockDrafter> drafter)
    : target_(std::move(target)), drafter_(std::move(drafter)) {}

Gemma4MTPPipeline::Stats Gemma4MTPPipeline::lastStats() const {
  std::lock_guard lock(statsMutex_);
  return lastStats_;
}

Gemma4MTPPipeline::Stream Gemma4MTPPipeline::mtpStream(const std::string& prompt, int blockSize, int maxTokens,
                                                       bool useChatTemplate, bool sequentialVerify) {
  Request request;
  request.prompt = prompt;
  request.blockSize = blockSize;
  request.maxTokens = maxTokens;
  request.useChatTemplate = useChatTemplate;
  request.sequentialVerify = sequentialVerify;
  return start(std::move(request));
}

Gemma4MTPPipeline::Stream Gemma4MTPPipeline::mtpStreamFromTokens(const std::vector<std::int64_t>& tokenIds,
                                                                 int blockSize, int maxTokens, bool sequentialVerify) {
  Request request;
  request.tokenIds = tokenIds;
  request.blockSize = blockSize;
  request.maxTokens = maxTokens;
  request.sequentialVerify = sequentialVerify;
  return start(std::move(request));
}

Gemma4MTPPipeline::Stream Gemma4MTPPipeline::start(Request request) {
  auto channel = Channel<std::string>::make();
  // The pipeline outlives its generations: the owner keeps it while streams run.
  auto work = [this, request = std::move(request), channel] {
    try {
      if (request.blockSize < 2) throw TessaryError::invalidInput("the block size must be at least 2");
      generate(request, *channel);
      channel->finish();
    } catch (...) {
      channel->finish(std::current_exception());
    }
  };
  spawnDetached(std::move(work));
  return channel;
}

void Gemma4MTPPipeline::generate(const Request& request, Channel<std::string>& out) {
  target_->perform([&](LoadedModel& loaded) {
    auto& drafter = *drafter_;
    const Gemma4LanguageModel* language = nullptr;
    std::function<LanguageForwardOutput(const at::Tensor&, CacheList*)> forward;
    if (const auto* text = dynamic_cast<const Gemma4LLMModel*>(loaded.model.get())) {
      language = &text->languageModel();
      forward = [language](const at::Tensor& ids, CacheList* cache) {
        return language->forwardWithIntermediates(TextForwardInputs{ids, std::nullopt, cache});
      };
    } else if (const auto* multimodal = dynamic_cast<const Gemma4MultimodalLLMModel*>(loaded.model.get())) {
      language = &multimodal->languageModel();
      forward = [multimodal](const at::Tensor& ids, CacheList* cache) {
        return multimodal->forwardWithIntermediates(ids, cache);
      };
    } else {
      throw MTPError::unsupportedModel(typeName(*loaded.model));
    }
    const Tokenizer& tokenizer = *loaded.tokenizer;

    std::vector<std::int64_t> promptIds = request.tokenIds;
    if (request.prompt) {
      // The single-turn prompt carries its own "<bos>".
      promptIds = request.useChatTemplate
                      ? tokenizer.encode(Gemma4Processor::buildMultimodalPrompt(*request.prompt, std::nullopt), false)
                      : tokenizer.encode(*request.prompt, true);
    }
    if (promptIds.empty()) throw TessaryError::invalidInput("the prompt has no tokens");
    const auto eos = tokenizer.eosTokenId();
    const auto isEnd = [&](std::int32_t id) {
      return Gemma4Processor::eosTokenIds().contains(id) || (eos && *eos == id);
    };
    const auto piece = [&](std::int32_t id) { return tokenizer.decode({id}, false); };

    CacheList cache = language->makeCache(std::nullopt);
    const auto n = static_cast<std::int64_t>(promptIds.size());
    const auto prefill = forward(row(promptIds), &cache);
    const auto first = static_cast<std::int32_t>(prefill.logits[0][n - 1].argmax().item<std::int64_t>());
    at::Tensor hidden = prefill.preNormHiddenStates.slice(1, n - 1, n);

    Stats stats;
    if (isEnd(first)) {
      std::lock_guard lock(statsMutex_);
      lastStats_ = stats;
      return;
    }
    out.send(piece(first));
    stats.emittedTokens = 1;
    if (request.maxTokens <= 1) {
      std::lock_guard lock(statsMutex_);
      lastStats_ = stats;
      return;
    }

    const auto& config = language->config();
    auto kinds = config.resolvedLayerTypes();
    kinds.resize(static_cast<std::size_t>(config.numHiddenLayers - config.numKvSharedLayers));
    std::optional<std::size_t> fullIndex, slidingIndex;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] == kFullAttention) fullIndex = i;
      if (kinds[i] == kSlidingAttention) slidingIndex = i;
    }
    if (!fullIndex || !slidingIndex) throw MTPError::cacheLayoutInvalid();

    drafter.bindTarget(*language);
    std::int32_t lastBonus = first;
    const int blockSize = request.blockSize;
    while (true) {
      const auto stateOf = [&](std::size_t index) {
        const auto state = cache[index]->state();
        return std::make_pair(state.at(0), state.at(1));
      };
      const std::int64_t offset = cache[*fullIndex]->offset();
      drafter.setSharedKV({{kFullAttention, stateOf(*fullIndex)}, {kSlidingAttention, stateOf(*slidingIndex)}},
                          offset);
      const auto drafts = idsOf(drafter.draftBlock(lastBonus, hidden, blockSize, greedySampler));

      std::vector<std::int64_t> verify{lastBonus};
      verify.insert(verify.end(), drafts.begin(), drafts.end());
      std::optional<CacheList> saved;
      if (blockWouldWrap(cache, blockSize)) saved = copies(cache);

      at::Tensor logits, preNorm;
      if (!request.sequentialVerify) {
        auto checked = forward(row(verify), &cache);
        logits = checked.logits;
        preNorm = checked.preNormHiddenStates;
      } else {
        std::vector<at::Tensor> stepLogits, stepHidden;
        for (const auto id : verify) {
          auto checked = forward(row({id}), &cache);
          stepLogits.push_back(checked.logits);
          stepHidden.push_back(checked.preNormHiddenStates);
        }
        logits = at::cat(stepLogits, 1);
        preNorm = at::cat(stepHidden, 1);
      }
      const auto targets = idsOf(at::argmax(logits, -1));
      const auto walked = SpeculativeWalk::walk(drafts, targets, request.maxTokens - stats.emittedTokens);
      ++stats.rounds;
      stats.totalDrafts += static_cast<int>(drafts.size());
      stats.acceptedDrafts += walked.accepted;

      bool stop = false;
      for (const auto id : walked.newTokens) {
        if (isEnd(id)) {
          stop = true;
          break;
        }
        out.send(piece(id));
        if (++stats.emittedTokens >= request.maxTokens) {
          stop = true;
          break;
        }
      }
      if (stop || stats.emittedTokens >= request.maxTokens) break;

      const int rejected = (blockSize - 1) - walked.accepted;
      if (rejected >= 1) {
        if (saved) {
          // Back to before the block, then the kept tokens again.
          cache = std::move(*saved);
          forward(row(std::vector<std::int64_t>(verify.begin(), verify.begin() + walked.accepted + 1)), &cache);
        } else {
          for (auto& c : cache)
            if (c) c->trim(rejected);
        }
      }
      lastBonus = walked.newTokens.back();
      hidden = preNorm.slice(1, walked.accepted, walked.accepted + 1);
    }
    std::lock_guard lock(statsMutex_);
    lastStats_ = stats;
  });
}

}  // namespace tessary::gemma4
