// Language engines and a router for the content services' tests: answers are
// scripted per call, and every request is recorded.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/ContentServices/EngineChoosing.h"
#include "Core/Base/TessaryError.h"

namespace tessary::app::testing {

struct EngineBroke : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeLanguageEngine final : public inference::LanguageEngine {
 public:
  struct Request {
    inference::Prompt prompt;
    inference::GenOptions options;
  };

  // Answer pieces and an optional error after them; `holdOpen` keeps the
  // stream open after the pieces (the test finishes or abandons it).
  std::vector<std::string> pieces{"answer"};
  std::optional<std::string> error;
  bool holdOpen = false;

  TextPieces generate(const inference::Prompt& prompt, const inference::GenOptions& options) override {
    auto stream = Channel<std::string>::make();
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(Request{prompt, options});
      streams_.push_back(stream);
    }
    for (const auto& piece : pieces) stream->send(piece);
    if (error) {
      stream->finish(std::make_exception_ptr(EngineBroke(*error)));
    } else if (!holdOpen) {
      stream->finish();
    }
    return stream;
  }
  void generateStructured(const inference::Prompt&, const inference::JSONSchema&,
                          const inference::StructuredTarget&) override {
    throw TessaryError::notImplemented("structured");
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<TextPieces> streams() const {
    std::lock_guard lock(mutex_);
    return streams_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<TextPieces> streams_;
};

class FakeRouter final : public EngineChoosing {
 public:
  explicit FakeRouter(std::shared_ptr<inference::LanguageEngine> engine) : engine_(std::move(engine)) {}

  std::shared_ptr<inference::LanguageEngine> engine(const InferenceTask& task,
                                                    const EnginePrefs& prefs) override {
    {
      std::lock_guard lock(mutex_);
      tasks.push_back(task);
      this->prefs.push_back(prefs);
    }
    if (fails) throw EngineBroke("no engine available");
    return engine_;
  }

  bool fails = false;
  std::vector<InferenceTask> tasks;
  std::vector<EnginePrefs> prefs;

 private:
  std::mutex mutex_;
  std::shared_ptr<inference::LanguageEngine> engine_;
};

}  // namespace tessary::app::testing
