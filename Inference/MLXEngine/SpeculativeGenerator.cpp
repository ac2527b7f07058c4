#include "Inference/MLXEngine/SpeculativeGenerator.h"

#include <algorithm>
#include <limits>
#include <span>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Clock.h"

namespace tessary::inference::mlxengine {

namespace {

std::span<const std::int64_t> firstTokens(const std::vector<std::int64_t>& tokens, std::size_t count) {
  return std::span<const std::int64_t>(tokens).first(count);
}

}  // namespace

SpeculativeCompletion generateSpeculative(const gemma4::LanguageModel& target,
                                          const gemma4::LanguageModel& drafter,
                                          const std::vector<std::int64_t>& prompt,
                                          const GenerationParameters& parameters,
                                          const std::set<std::int64_t>& stopIds, std::int64_t blockSize,
                                          const TokenSink& onToken) {
  if (prompt.empty()) throw TessaryError::invalidInput("generation needs at least one prompt token");
  const auto clock = Clock::current();
  const auto start = clock->monotonicNow();
  const std::int64_t limit = parameters.maxTokens.value_or(std::numeric_limits<std::int64_t>::max());

  TokenSampler sampler(parameters.temperature, parameters.seed);
  gemma4::CacheList targetCaches = target.newCache(std::nullopt);
  gemma4::CacheList draftCaches = drafter.newCache(std::nullopt);

  // Both models hold every token but the last; the last opens the first block.
  std::vector<std::int64_t> sequence = prompt;
  std::optional<std::int64_t> targetVocabulary;
  std::optional<std::int64_t> draftVocabulary;
  if (prompt.size() > 1) {
    const auto head = firstTokens(prompt, prompt.size() - 1);
    targetVocabulary = prefill(target, targetCaches, head, parameters.prefillStep).size(-1);
    draftVocabulary = prefill(drafter, draftCaches, head, parameters.prefillStep).size(-1);
  }
  // Drafts from another vocabulary would mean other tokens to the target.
  const auto checkVocabularies = [&] {
    if (targetVocabulary && draftVocabulary && *targetVocabulary != *draftVocabulary) {
      throw TessaryError::unsupported("the drafter's vocabulary (" + std::to_string(*draftVocabulary) +
                                      " tokens) differs from the model's (" +
                                      std::to_string(*targetVocabulary) + ")");
    }
  };
  checkVocabularies();
  std::size_t draftHeld = prompt.size() - 1;  // positions of `sequence` the drafter holds

  SpeculativeCompletion completion;
  completion.proposed = 0;
  completion.accepted = 0;
  bool done = limit <= 0;
  while (!done) {
    // Each block yields one target token beyond the drafts it keeps.
    const std::int64_t block = std::clamp<std::int64_t>(limit - completion.generatedTokens - 1, 0, blockSize);
    const std::size_t before = sequence.size();

    // Draft greedily: the likeliest continuation matches the target most often.
    std::vector<std::int64_t> drafts;
    std::vector<std::int64_t> draftFed;
    std::optional<CacheRewind> draftRewind;
    if (block > 0) {
      std::vector<std::int64_t> feed(sequence.begin() + static_cast<std::ptrdiff_t>(draftHeld),
                                     sequence.end());
      draftRewind.emplace(draftCaches, static_cast<std::int64_t>(feed.size()) + block - 1);
      for (std::int64_t i = 0; i < block; ++i) {
        checkCancellation();
        const at::Tensor logits = forwardTokens(drafter, draftCaches, feed);
        draftVocabulary = logits.size(-1);
        checkVocabularies();
        draftFed.insert(draftFed.end(), feed.begin(), feed.end());
        drafts.push_back(argmaxToken(logits.select(0, -1)));
        feed = {drafts.back()};
      }
    }

    // Verify the block in one pass: row i is the target's view after draft i.
    std::vector<std::int64_t> verify{sequence.back()};
    verify.insert(verify.end(), drafts.begin(), drafts.end());
    CacheRewind targetRewind(targetCaches, static_cast<std::int64_t>(verify.size()));
    checkCancellation();
    const at::Tensor logits = forwardTokens(target, targetCaches, verify);
    targetVocabulary = logits.size(-1);
    checkVocabularies();

    std::vector<std::int64_t> chosen;
    std::int64_t kept = 0;
    for (std::int64_t i = 0; i <= block; ++i) {
      const std::int64_t token = sampler.pick(logits.select(0, i));
      chosen.push_back(token);
      if (i == block || token != drafts[static_cast<std::size_t>(i)]) break;
      ++kept;
    }
    *completion.proposed += block;
    *completion.accepted += kept;

    for (std::int64_t token : chosen) {
      if (stopIds.count(token)) {
        done = true;
        break;
      }
      sequence.push_back(token);
      onToken(token);
      if (++completion.generatedTokens >= limit) {
        done = true;
        break;
      }
    }
    if (done) break;

    // The target keeps the opening token and the kept drafts.
    if (!targetRewind.forget(targetCaches, block - kept)) {
      checkCancellation();
      forwardTokens(target, targetCaches, firstTokens(verify, static_cast<std::size_t>(kept + 1)));
    }
    // The drafter keeps what it was fed up to the first rejected draft.
    if (block > 0) {
      const std::size_t valid = (before - draftHeld) + static_cast<std::size_t>(std::min(kept, block - 1));
      if (!draftRewind->forget(draftCaches, static_cast<std::int64_t>(draftFed.size() - valid))) {
        checkCancellation();
        forwardTokens(drafter, draftCaches, firstTokens(draftFed, valid));
      }
      draftHeld += valid;
    }
  }
  completion.seconds = std::chrono::duration<double>(clock->monotonicNow() - start).count();
  return completion;
}

}  // namespace tessary::inference::mlxengine
