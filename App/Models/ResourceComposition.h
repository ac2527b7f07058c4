// The memory-heavy models as managed resources of the resource scheduler: one
// resource per loaded model, each with its role and the operation that drops
// the model, registered once per process before memory pressure is watched.
#pragma once

#include <functional>

#include "Core/ResourceScheduler/ResourceScheduler.h"

namespace tessary::models {

// How each loaded model is dropped; every one loads again on its next use.
struct ModelUnloaders {
  std::function<void()> generation;      // the shared language engine
  std::function<void()> embedding;       // the search model's embedder
  std::function<void()> streamingSpeech;  // the streaming speech models
  std::function<void()> unifiedSpeech;    // the unified speech model
  std::function<void()> gemmaAudio;       // the language engine's audio model
  std::function<void()> diarization;      // speaker separation (frees nothing today)
};

// Registers the five resources in order and starts watching memory pressure;
// later calls only reset voice input's capture-busy probe.
void registerResources(ResourceScheduler& scheduler, const ModelUnloaders& unloaders);

}  // namespace tessary::models
