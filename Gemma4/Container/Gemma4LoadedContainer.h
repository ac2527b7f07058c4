// A loaded model with its tokenizer, used by one operation at a time: the
// container the standalone pipeline chats over and the speculative pipeline
// drafts over.
#pragma once

#include <mutex>
#include <utility>

#include "Gemma4/LLM/Generation.h"

namespace tessary::gemma4 {

class Gemma4LoadedContainer {
 public:
  explicit Gemma4LoadedContainer(LoadedModel loaded) : loaded_(std::move(loaded)) {}

  // Runs `body` with the model and tokenizer; rethrows its error.
  template <class F>
  decltype(auto) perform(F&& body) {
    std::lock_guard lock(mutex_);
    return body(loaded_);
  }

 private:
  std::mutex mutex_;
  LoadedModel loaded_;
};

}  // namespace tessary::gemma4
