// What the router and the model managers use of the live Gemma engine: load
// it (downloading first when needed), drop it, ask whether it is loaded, and
// hand it out as a text engine. The process's GemmaEngine serves it through
// `liveEngine(gemma)`; tests drive the router and managers through a scripted one.
#pragma once

#include <functional>
#include <memory>

#include "Inference/Engine/LanguageEngine.h"

namespace tessary::inference {

class GemmaEngine;

class LiveEngine {
 public:
  using Progress = std::function<void(double fraction)>;

  virtual ~LiveEngine() = default;

  // Returns once the model is loaded; throws the download's or the load's error.
  virtual void ensureLoaded(const Progress& progress) = 0;
  // Never fails.
  virtual void unload() = 0;
  virtual bool isLoaded() const = 0;
  // The engine callers talk to once it is loaded.
  virtual std::shared_ptr<LanguageEngine> languageEngine() = 0;
};

// The process's Gemma engine behind the interface; null for a null engine.
std::shared_ptr<LiveEngine> liveEngine(std::shared_ptr<GemmaEngine> gemma);

}  // namespace tessary::inference
