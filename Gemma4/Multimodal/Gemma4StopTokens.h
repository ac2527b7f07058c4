// The ids that end a Gemma 4 generation, and the greedy decoding loop the
// transcription path runs over a multimodal model.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Gemma4/LLM/LanguageModel.h"

namespace tessary::gemma4 {

// <eos> (the Gemma 4 tokenizer's end-of-sequence id), 50, and the end of a
// turn (106). Every Gemma 4 decoding loop stops on this one set.
inline constexpr std::array<std::int64_t, 3> kGemma4StopTokenIds{1, 50, 106};

bool isGemma4StopToken(std::int64_t id);

// One forward call over the whole prompt, then one token at a time through
// the same caches; takes the argmax each step and stops before a stop id,
// after at most `maxNewTokens` ids. Pending multimodal input of the model is
// consumed by the first call. Throws TessaryError::invalidInput for an empty
// prompt.
std::vector<std::int64_t> greedyDecode(const LanguageModel& model, const std::vector<std::int64_t>& prompt,
                                       std::int64_t maxNewTokens);

}  // namespace tessary::gemma4
