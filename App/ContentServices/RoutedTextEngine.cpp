#include "App/ContentServices/RoutedTextEngine.h"

#include <exception>

#include "Core/Runtime/Task.h"

namespace tessary {

TextPieces RoutedTextEngine::generate(const std::string& prompt) const {
  auto output = Channel<std::string>::make();
  // A thread of its own: the producer waits on the engine for the whole answer.
  Task<void> producer = spawnThread([output, router = router_, task = task_, options = options_, prompt] {
    try {
      auto engine = router->engine(task, EnginePrefs::defaultPrefs());
      TextPieces pieces = engine->generate(inference::Prompt{std::nullopt, prompt}, options);
      while (auto piece = pieces->next()) {
        if (!output->send(std::move(*piece))) {
          pieces->cancel();
          return;
        }
      }
      output->finish();
    } catch (...) {
      output->finish(std::current_exception());
    }
  });
  output->onTermination([producer](ChannelTermination how) {
    if (how == ChannelTermination::cancelled) producer.cancel();
  });
  return output;
}

}  // namespace tessary
