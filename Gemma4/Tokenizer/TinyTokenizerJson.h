// A small "tokenizer.json" for random test and benchmark models: byte
// fallback over all 256 bytes, a few BPE pieces and merges, and the turn
// markers as special tokens at Gemma's low ids (<eos> 1, <bos> 2, <|turn> 3,
// <turn|> 4), so generated ids decode to text.
#pragma once

#include <cstdint>
#include <string>

namespace tessary::gemma4 {

// With `vocabularySize` above the built-in pieces, filler words take every
// remaining id, so any id a random model picks below that size decodes.
std::string tinyTokenizerJson(std::int64_t vocabularySize = 0);

}  // namespace tessary::gemma4
