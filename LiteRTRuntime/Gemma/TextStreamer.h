// Turns generated token ids into text pieces that are always complete UTF-8:
// the ids so far are detokenised as a whole (so SentencePiece spaces and
// byte-fallback pieces come out as the tokenizer means them) and only the
// bytes past what was already emitted, up to the last complete character,
// are handed out. Invalid bytes become U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessary::litert::gemma {

class TextStreamer {
 public:
  using Detokenize = std::function<std::string(const std::vector<std::int64_t>&)>;

  explicit TextStreamer(Detokenize detokenize) : detokenize_(std::move(detokenize)) {}

  // The new complete text after `id`; empty while a character is unfinished.
  std::string push(std::int64_t id);
  // Whatever is left, unfinished characters included (as U+FFFD).
  std::string flush();

 private:
  Detokenize detokenize_;
  std::vector<std::int64_t> ids_;
  std::string text_;              // detokenised ids so far
  std::size_t emittedBytes_ = 0;  // of text_
};

// `bytes` as valid UTF-8, each invalid byte replaced by U+FFFD. With
// `holdIncompleteTail`, a character cut off at the end is left out and its
// length returned through `heldBytes`.
std::string validUtf8(const std::string& bytes, bool holdIncompleteTail, std::size_t* heldBytes);

}  // namespace tessary::litert::gemma
