// The application's models environment: the hub cache and the speech
// toolkit's models folder as the roots, the engines' readiness checks, the
// speech routing of a language, and the fetch of each asset (the language
// model through the application's one engine, which the caller hands in).
#pragma once

#include <functional>

#include "App/Models/OfflineAssetInventory.h"

namespace tessary::models {

struct DefaultEnvironmentHooks {
  // Downloads and first loads the language model on the application's engine.
  std::function<void(const std::function<void(double)>& progress)> fetchLanguageModel;
  // Prepares the speaker-separation models (fetching them when absent).
  std::function<void()> prepareSpeakerSeparation;
  // The first run is still pending (the app shell's rule).
  std::function<bool()> firstRunPending;
};

ModelsEnvironment defaultModelsEnvironment(DefaultEnvironmentHooks hooks);

}  // namespace tessary::models
