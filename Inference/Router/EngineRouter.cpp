#include "Inference/Router/EngineRouter.h"

#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Runtime/Cancellation.h"
#include "Inference/GemmaEngine/GemmaEngine.h"
#include "Inference/Router/InferenceTaskName.h"

namespace tessary::inference {

const std::string& EngineRouter::noEngineMessage() {
  static const std::string message = "No on-device model available \u2014 download Gemma 4 E4B.";
  return message;
}

std::shared_ptr<AppleEngine> EngineRouter::platformSystemEngine() {
  return std::make_shared<AppleEngine>();
}

EngineRouter::EngineRouter(std::shared_ptr<GemmaEngine> gemma, SystemEngineFactory systemEngine)
    : EngineRouter(liveEngine(std::move(gemma)), std::move(systemEngine)) {}

EngineRouter::EngineRouter(std::shared_ptr<LiveEngine> gemma, SystemEngineFactory systemEngine)
    : gemma_(std::move(gemma)), systemEngine_(std::move(systemEngine)) {}

std::shared_ptr<LanguageEngine> EngineRouter::engine(const InferenceTask& task,
                                                     const EnginePrefs& prefs) const {
  // Dictation cleanup and routing never leave the device.
  if (prefs.pccOptedIn && (task.is<InferenceTask::DictationCleanup>() || task.is<InferenceTask::Router>())) {
    throw TessaryError::invalidInput("PCC is not eligible for task " + std::string(caseName(task)));
  }

  if (gemma_) {
    try {
      gemma_->ensureLoaded([](double) {});
      return gemma_->languageEngine();
    } catch (const TessaryError& error) {
      // The caller giving up is not a Gemma failure to fall back from.
      if (error.isCancelled()) throw;
    } catch (...) {
      // Any Gemma failure only means trying the system model next.
    }
    checkCancellation();
  }

  if (systemEngine_) {
    if (auto system = systemEngine_(); system && system->isAvailable()) return system;
  }
  throw TessaryError::unsupported(noEngineMessage());
}

}  // namespace tessary::inference
