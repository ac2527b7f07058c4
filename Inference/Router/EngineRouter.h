// Picks the text engine for one task: the on-device Gemma engine first (made
// ready on the way, which may download the model), the system's own model
// second. Its only state is the engine it was built over, so overlapping
// calls are independent; the Gemma engine lets one load run at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Core/Domain/Engine.h"
#include "Inference/Engine/AppleEngine.h"
#include "Inference/Engine/LanguageEngine.h"
#include "Inference/Router/LiveEngine.h"

namespace tessary::inference {

class EngineRouter {
 public:
  // Makes the system-model engine offered when Gemma cannot serve.
  using SystemEngineFactory = std::function<std::shared_ptr<AppleEngine>()>;

  // The message of the refusal when neither engine can serve.
  static const std::string& noEngineMessage();
  // This platform's system engine, which reports itself unavailable.
  static std::shared_ptr<AppleEngine> platformSystemEngine();

  // `gemma` may be null.
  explicit EngineRouter(std::shared_ptr<GemmaEngine> gemma,
                        SystemEngineFactory systemEngine = &EngineRouter::platformSystemEngine);
  explicit EngineRouter(std::shared_ptr<LiveEngine> gemma,
                        SystemEngineFactory systemEngine = &EngineRouter::platformSystemEngine);
  // Without a Gemma engine.
  explicit EngineRouter(std::nullptr_t,
                        SystemEngineFactory systemEngine = &EngineRouter::platformSystemEngine)
      : EngineRouter(std::shared_ptr<LiveEngine>(), std::move(systemEngine)) {}

  // The engine to use for `task`. Throws TessaryError::invalidInput when the
  // task may not leave the device and the user opted into the private cloud,
  // TessaryError::unsupported when no engine is available, and the cancelled
  // error when the caller is cancelled while the model loads.
  std::shared_ptr<LanguageEngine> engine(const InferenceTask& task, const EnginePrefs& prefs) const;

 private:
  const std::shared_ptr<LiveEngine> gemma_;
  const SystemEngineFactory systemEngine_;
};

}  // namespace tessary::inference
