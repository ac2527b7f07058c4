// A text engine for pipeline tests that answers each prompt from a script:
// pieces, then an end or an error. Every prompt is recorded in order.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pipelines/Ports/Streams.h"
#include "Pipelines/Ports/TextGenerating.h"

namespace tessary::pipelines::testing {

struct EngineFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptedAnswer {
  std::vector<std::string> pieces;
  std::optional<std::string> error{};  // ends the stream with EngineFailure(error)
};

class ScriptedTextEngine final : public TextGenerating {
 public:
  ScriptedTextEngine() = default;
  explicit ScriptedTextEngine(std::function<ScriptedAnswer(const std::string& prompt)> answer)
      : answer_(std::move(answer)) {}

  // Queues answers used in order before the answer function (or an empty answer).
  void queue(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(answer));
  }

  TextPieces generate(const std::string& prompt) const override {
    ScriptedAnswer answer;
    {
      std::lock_guard lock(mutex_);
      prompts_.push_back(prompt);
      if (!queued_.empty()) {
        answer = std::move(queued_.front());
        queued_.pop_front();
      } else if (answer_) {
        answer = answer_(prompt);
      }
    }
    auto channel = Channel<std::string>::make();
    for (auto& piece : answer.pieces) channel->send(piece);
    if (answer.error) {
      channel->finish(std::make_exception_ptr(EngineFailure(*answer.error)));
    } else {
      channel->finish();
    }
    return channel;
  }

  std::vector<std::string> prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
  }

 private:
  std::function<ScriptedAnswer(const std::string&)> answer_;
  mutable std::mutex mutex_;
  mutable std::deque<ScriptedAnswer> queued_;
  mutable std::vector<std::string> prompts_;
};

}  // namespace tessary::pipelines::testing
