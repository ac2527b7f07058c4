// The application's text engine for the pipelines: asks the router for the
// language engine of one kind of work and relays its streamed answer.
#pragma once

#include <memory>
#include <string>

#include "App/ContentServices/EngineChoosing.h"
#include "Core/Domain/Engine.h"
#include "Inference/Engine/Requests.h"
#include "Pipelines/Ports/TextGenerating.h"

namespace tessary {

class RoutedTextEngine final : public TextGenerating {
 public:
  RoutedTextEngine(std::shared_ptr<EngineChoosing> router, InferenceTask task, inference::GenOptions options)
      : router_(std::move(router)), task_(std::move(task)), options_(std::move(options)) {}

  const std::shared_ptr<EngineChoosing>& router() const { return router_; }
  const InferenceTask& task() const { return task_; }
  const inference::GenOptions& options() const { return options_; }

  // Returns at once. The prompt is the user part of a request without a
  // system part. Failing to choose an engine, or the engine failing, ends the
  // stream with that error; a consumer that stops listening stops the work.
  TextPieces generate(const std::string& prompt) const override;

 private:
  std::shared_ptr<EngineChoosing> router_;
  InferenceTask task_;
  inference::GenOptions options_;
};

}  // namespace tessary
