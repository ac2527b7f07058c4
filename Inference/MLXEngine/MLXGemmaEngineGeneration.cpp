// Requests: free text (speculative for short prompts, dense otherwise or
// after a speculative attempt that failed before its first piece) and
// structured answers decoded from JSON.
#include <cstdio>

#include "Core/Base/TessaryError.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Runtime/Cancellation.h"
#include "Core/Runtime/Task.h"
#include "Core/Text/Text.h"
#include "Inference/Engine/StructuredAnswer.h"
#include "Inference/MLXEngine/ChatSession.h"
#include "Inference/MLXEngine/MLXGemmaEngineImpl.h"
#include "Inference/MLXEngine/SpeculativeGenerator.h"
#include "Inference/MLXEngine/Utf8Boundary.h"

namespace tessary::inference {

using mlxengine::GenerationParameters;

namespace {

const std::string kNotLoaded = "Gemma model not loaded";

std::string count(const std::optional<std::int64_t>& value) {
  return std::to_string(value.value_or(-1));
}

std::string completionLine(const mlxengine::SpeculativeCompletion& completion) {
  const double rate =
      completion.seconds > 0 ? static_cast<double>(completion.generatedTokens) / completion.seconds : 0;
  char formatted[64];
  std::snprintf(formatted, sizeof formatted, "%.1f", rate);
  return "[GemmaEngine] MTP proposed=" + count(completion.proposed) +
         " accepted=" + count(completion.accepted) +
         " passthrough=" + completion.passthrough.value_or("none") + " tok/s=" + formatted + "\n";
}

bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TessaryError& e) {
    return e.isCancelled();
  } catch (...) {
    return false;
  }
}

}  // namespace

TextPieces MLXGemmaEngine::generate(const Prompt& prompt, const GenOptions& options) {
  auto out = Channel<std::string>::make();
  auto impl = impl_;
  Task<void> task = spawn([impl, prompt, options, out] {
    try {
      impl->scheduler().withLease(ResourcePhase::answering, [&](const ResourceScheduler::Lease&) {
        impl->runGeneration(prompt, options, out);
      });
      out->finish();
    } catch (...) {
      out->finish(std::current_exception());
    }
  });
  // The consumer giving up, or the stream ending, stops the request.
  out->onTermination([task](ChannelTermination) { task.cancel(); });
  impl->track(task);
  return out;
}

void MLXGemmaEngine::Impl::runGeneration(const Prompt& prompt, const GenOptions& options,
                                         const TextPieces& out) {
  // A request whose consumer left while it waited for the lease loads nothing.
  checkCancellation();
  ensureLoaded({});
  std::shared_ptr<mlxengine::ModelContainer> model;
  std::shared_ptr<mlxengine::DrafterBox> drafter;
  {
    std::lock_guard lock(mutex);
    model = container;
    drafter = drafterBox;
  }
  if (!model) throw TessaryError::unsupported(kNotLoaded);

  GenerationParameters parameters = GenerationParameters::defaults();
  parameters.temperature = static_cast<float>(options.temperature);
  if (options.enforcesMaxTokens) parameters.maxTokens = options.maxTokens;
  std::optional<ChatContext> extraContext;
  if (options.thinking) extraContext = ChatContext{{"enable_thinking", *options.thinking}};

  const std::size_t promptCharacters =
      text::graphemeCount(prompt.system.value_or("")) + text::graphemeCount(prompt.user);
  if (drafter && promptCharacters <= maxSpeculativePromptCharacters && !options.denseOnly) {
    bool yieldedText = false;
    try {
      fault("speculative.start");
      model->perform([&](mlxengine::ModelContext& context) {
        const auto tokens =
            context.prepare(mlxengine::chatMessages(prompt.system, prompt.user), extraContext);
        mlxengine::StreamingDetokenizer detokenizer(*context.tokenizer);
        auto send = [&](std::string piece) {
          if (piece.empty()) return;
          yieldedText = true;
          out->send(std::move(piece));
          fault("speculative.piece");
        };
        const auto completion = mlxengine::generateSpeculative(
            *context.model, *drafter->model, tokens, parameters, context.stopIds, draftBlockSize,
            [&](std::int64_t token) { send(detokenizer.append(token)); });
        send(detokenizer.finish());
        emit(completionLine(completion));
      });
      return;
    } catch (...) {
      const auto error = std::current_exception();
      if (yieldedText || isCancellation(error)) throw;
      emit("[GemmaEngine] MTP unavailable for this input (" + describeError(error) +
           "); falling back to dense.\n");
    }
  }

  mlxengine::ChatSession session(model, prompt.system, parameters, extraContext, settings.answerOverride);
  session.streamResponse(prompt.user, [&](std::string piece) { out->send(std::move(piece)); });
}

void MLXGemmaEngine::generateStructured(const Prompt& prompt, const JSONSchema& schema,
                                        const StructuredTarget& target) {
  impl_->scheduler().withLease(ResourcePhase::answering, [&](const ResourceScheduler::Lease&) {
    impl_->runStructured(prompt, schema, target);
  });
}

void MLXGemmaEngine::Impl::runStructured(const Prompt& prompt, const JSONSchema& schema,
                                         const StructuredTarget& target) {
  ensureLoaded({});
  std::shared_ptr<mlxengine::ModelContainer> model;
  {
    std::lock_guard lock(mutex);
    model = container;
  }
  if (!model) throw TessaryError::unsupported(kNotLoaded);

  GenerationParameters parameters = GenerationParameters::defaults();
  parameters.temperature = 0;
  mlxengine::ChatSession session(model, prompt.system, parameters, std::nullopt, settings.answerOverride);
  const std::string user = prompt.user + "\n\nRespond with ONLY valid JSON conforming to this schema:\n" +
                           schema.raw + "\nNo markdown fences, no commentary.";
  std::string answer;
  session.streamResponse(user, [&](std::string piece) { answer += piece; });

  const std::string cleaned = cleanStructuredAnswer(answer);
  if (!text::isWellFormedUTF8(cleaned))
    throw TessaryError::invalidInput("Gemma returned non-UTF8 output");
  target.decode(cleaned);
}

}  // namespace tessary::inference
