// "--gemma": one question to the on-device language model, the answer
// streamed as it is generated.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Inference/Engine/LanguageEngine.h"

namespace tessary::headless {

void runGemmaVerb(const std::string& question, const std::shared_ptr<inference::LanguageEngine>& engine,
                  const std::filesystem::path& modelsFolder);

}  // namespace tessary::headless
