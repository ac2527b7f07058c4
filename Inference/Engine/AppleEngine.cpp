#include "Inference/Engine/AppleEngine.h"


#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Core/Runtime/Task.h"
#include "Inference/Engine/StructuredAnswer.h"

namespace tessary::inference {


TessaryError AppleEngine::unavailableError() {
  return TessaryError::unsupported("The system language model isn't available on this computer.");
}

std::string AppleEngine::respond(const std::optional<std::string>& instructions, const std::string& userText,
                                 const SystemGenerationOptions& options) const {
  if (!model_) throw unavailableError();
  return model_(instructions, userText, options);
}

TextPieces AppleEngine::generate(const Prompt& prompt, const GenOptions& options) {
  auto pieces = Channel<std::string>::make();
  // The engine is a value the router may drop at once: the work keeps its own copy of the model.
  AppleEngine engine = *this;
  const SystemGenerationOptions settings{options.temperature, options.maxTokens};
  Task<void> work = spawn([engine = std::move(engine), prompt, settings, pieces] {
    try {
      std::string answer = engine.respond(prompt.system, prompt.user, settings);
      pieces->send(std::move(answer));
      pieces->finish();
    } catch (...) {
      pieces->finish(std::current_exception());
    }
  });
  pieces->onTermination([work](ChannelTermination how) {
    if (how == ChannelTermination::cancelled) work.cancel();
  });
  return pieces;
}

std::string AppleEngine::structuredUserText(const Prompt& prompt, const JSONSchema& schema) {
  return prompt.user + "\n\nRespond with ONLY valid JSON conforming to: " + schema.raw +
         "\nNo markdown fences, no commentary.";
}

void AppleEngine::decodeStructuredAnswer(std::string_view answer, const StructuredTarget& target) {
  const std::string text = cleanStructuredAnswer(answer);
  if (!text::isWellFormedUTF8(text)) throw TessaryError::invalidInput("AppleEngine returned non-UTF8 output");
  try {
    target.decode(text);
  } catch (const json::DecodingError& error) {
    throw TessaryError::invalidInput("AppleEngine returned JSON that could not be decoded as " +
                                     target.typeName + ": " + error.description());
  }
}

void AppleEngine::generateStructured(const Prompt& prompt, const JSONSchema& schema,
                                     const StructuredTarget& target) {
  const std::string answer = respond(prompt.system, structuredUserText(prompt, schema), {});
  decodeStructuredAnswer(answer, target);
}

}  // namespace tessary::inference
