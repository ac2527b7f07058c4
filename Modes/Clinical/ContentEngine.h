// The text engine content actions use, clinical notes among them: the routed
// engine, wrapped in the clinical debug dump when dumping is switched on.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Modes/Clinical/TextGenerating.h"

namespace tessary {

// Builds the routed engine: a new router over the shared Gemma engine, the
// summary task with an empty category, temperature 0.3, at most 2048 tokens,
// dense only, the token limit not enforced, thinking unset.
using RoutedEngineFactory = std::function<std::shared_ptr<const TextGenerating>()>;

// Every call builds a new routed engine and picks a new log file.
std::shared_ptr<const TextGenerating> makeContentEngine(
    const RoutedEngineFactory& makeRoutedEngine,
    const std::optional<std::filesystem::path>& supportDirectoryOverride);

}  // namespace tessary
