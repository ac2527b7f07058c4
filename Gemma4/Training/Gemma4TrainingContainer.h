// A trainable model and its tokenizer behind one lock: training,
// evaluation and adapter changes on one container run one after another.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "Gemma4/LLM/Tokenizer.h"
#include "Gemma4/Training/TrainableGemma4.h"

namespace tessary::gemma4 {

class Gemma4TrainingContainer {
 public:
  Gemma4TrainingContainer(std::shared_ptr<TrainableGemma4Model> model, std::shared_ptr<const Tokenizer> tokenizer)
      : model_(std::move(model)), tokenizer_(std::move(tokenizer)) {}

  // Runs `body(model, tokenizer)` with exclusive access; rethrows its error.
  template <class F>
  decltype(auto) perform(F&& body) {
    std::lock_guard lock(mutex_);
    return body(*model_, tokenizer_.get());
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<TrainableGemma4Model> model_;
  std::shared_ptr<const Tokenizer> tokenizer_;  // may be null when only token ids are trained on
};

}  // namespace tessary::gemma4
