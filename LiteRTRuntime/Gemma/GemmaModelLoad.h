// Loading a model folder for the runtime: the model and tokenizer through
// the Gemma 4 registry and loader, the ids that end a turn, and the context
// the model allows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "Gemma4/LLM/Generation.h"

namespace tessary::litert::gemma {

struct LoadedGemma {
  gemma4::LoadedModel loaded;
  std::set<std::int64_t> stopIds;  // end of sequence and end of turn
  std::optional<std::int64_t> bosId;
  std::int64_t contextLimit = 0;  // the engine's maxNumTokens, else the model's own
};

// Throws `TessaryError` (invalidInput for a single-file bundle or a bad
// folder, notFound for a missing one) or the loader's errors.
std::shared_ptr<const LoadedGemma> loadGemmaFolder(const std::filesystem::path& folder,
                                                   std::int64_t maxNumTokens);

}  // namespace tessary::litert::gemma
