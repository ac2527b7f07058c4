// Structured requests: the schema instruction appended to the user text, a
// greedy decode of the whole answer, fence clean-up and decoding into the
// caller's type. No streaming, no prompt cache, no timing line.

#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Inference/Engine/GemmaChatFormat.h"
#include "Inference/Engine/StructuredAnswer.h"
#include "Inference/GemmaEngine/GemmaEngine.h"
#include "Inference/GemmaEngine/PromptPrefix.h"

namespace tessary::inference {

using litert::LiteRTEngine;
using litert::LiteRTSession;


void GemmaEngine::generateStructured(const Prompt& prompt, const JSONSchema& schema,
                                     const StructuredTarget& target) {
  ensureModelPresent({});
  ResourceScheduler::shared().withLease(ResourcePhase::answering,
                                        [&](const auto&) { runStructured(prompt, schema, target); });
}

void GemmaEngine::runStructured(const Prompt& prompt, const JSONSchema& schema,
                                const StructuredTarget& target) {
  ensureContext(settings_.context.full, std::nullopt, {});

  WorkerReleased<LiteRTEngine> engine(worker_);
  {
    std::lock_guard lock(mutex_);
    ++busy_;
    engine = engine_;
  }
  struct EndRequestOnExit {
    GemmaEngine& self;
    ~EndRequestOnExit() { self.endRequest(); }
  } endRequestOnExit{*this};
  if (!engine) throw TessaryError::unsupported("Gemma model not loaded");

  const std::string user = prompt.user + "\n\nRespond with ONLY valid JSON conforming to this schema:\n" +
                           schema.raw + "\nNo markdown fences, no commentary.";
  const std::string full = GemmaChatFormat::render(prompt.system, user);

  WorkerReleased<LiteRTSession> session(worker_);
  session = worker_.run([&] {
    auto made = engine->makeSession(litert::LiteRTSampling::greedy(), prompt_prefix::kCachedOutputTokens);
    made->prefill(full);
    return made;
  });

  std::string answer;
  try {
    auto pieces = worker_.run([&] { return session->decode(); });
    const auto tracked = trackDecoding(session.get());
    try {
      for (;;) {
        std::optional<std::string> piece;
        try {
          piece = pieces->next();
        } catch (const TessaryError& error) {
          // A cancelled caller: the runtime stream has stopped the session;
          // what arrived is decoded like any other answer.
          if (!error.isCancelled()) throw;
          break;
        }
        if (!piece) break;
        answer += *piece;
      }
    } catch (...) {
      untrackDecoding(tracked);
      throw;
    }
    untrackDecoding(tracked);
  } catch (...) {
    closeOnWorker(session.take());
    throw;
  }
  closeOnWorker(session.take());
  afterGeneration(true);

  const std::string cleaned = cleanStructuredAnswer(answer);
  if (!text::isWellFormedUTF8(cleaned)) throw TessaryError::invalidInput("Gemma returned non-UTF8 output");
  target.decode(cleaned);
}

}  // namespace tessary::inference
