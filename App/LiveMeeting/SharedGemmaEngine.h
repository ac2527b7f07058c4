// The process's one Gemma engine, created on first use over the Gemma 4
// runtime and kept for the life of the process; every router, pipeline and
// headless verb uses it, and it is shut down when the process ends.
#pragma once

#include <memory>

#include "Inference/GemmaEngine/GemmaEngine.h"
#include "Inference/GemmaEngine/GemmaEngineSettings.h"

namespace tessary::live {

std::shared_ptr<inference::GemmaEngine> sharedGemmaEngine();
// The engine when something has used it already; null otherwise (so a
// shutdown at the end of a run creates nothing).
std::shared_ptr<inference::GemmaEngine> sharedGemmaEngineIfCreated();

// The settings the engine is created with. By default the production folders
// with no downloader: a missing model is an error, never a download the user
// did not start. Takes effect only before the first `sharedGemmaEngine()`.
void configureSharedGemmaEngine(inference::GemmaEngineSettings settings);

}  // namespace tessary::live
