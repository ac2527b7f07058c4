// What the content services need of the engine router: the language engine
// for a kind of work. Choosing may block (a model may have to be picked) and
// fails when no engine is available.
#pragma once

#include <memory>

#include "Core/Domain/Engine.h"
#include "Inference/Engine/LanguageEngine.h"

namespace tessary {

class EngineChoosing {
 public:
  virtual ~EngineChoosing() = default;

  virtual std::shared_ptr<inference::LanguageEngine> engine(const InferenceTask& task,
                                                            const EnginePrefs& prefs) = 0;
};

}  // namespace tessary
