// Speculative generation: a small drafter proposes a block of tokens, the
// target model checks the whole block in one forward pass, and the longest
// agreeing prefix is kept together with the target's own next token.
//
// Acceptance is by match with the target's own choice: each position takes
// the target's token (its argmax when greedy, its sample at the temperature
// otherwise) and a draft is kept only when it equals that token. Every token
// passed on is therefore exactly what the target alone would have produced
// from the same prefix; greedy output equals plain decoding token for token.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Gemma4/LLM/LanguageModel.h"
#include "Inference/MLXEngine/TokenLoop.h"

namespace tessary::inference::mlxengine {

struct SpeculativeCompletion {
  std::optional<std::int64_t> proposed;    // draft tokens proposed
  std::optional<std::int64_t> accepted;    // of those, kept
  std::optional<std::string> passthrough;  // why the drafter was bypassed, if it was
  std::int64_t generatedTokens = 0;
  double seconds = 0;  // from the first forward pass to the end
};

// Throws TessaryError::unsupported when the drafter's vocabulary differs from
// the target's (before any token is passed on), the models' errors, and
// TessaryError::cancelled() when the task is cancelled.
SpeculativeCompletion generateSpeculative(const gemma4::LanguageModel& target,
                                          const gemma4::LanguageModel& drafter,
                                          const std::vector<std::int64_t>& prompt,
                                          const GenerationParameters& parameters,
                                          const std::set<std::int64_t>& stopIds, std::int64_t blockSize,
                                          const TokenSink& onToken);

}  // namespace tessary::inference::mlxengine
