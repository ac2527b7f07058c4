// "--clean": the dictation cleanup of one mode over a text given on the
// command line, shown beside the raw text.
#pragma once

#include <functional>
#include <memory>

#include "App/Dictation/DictationProcessor.h"
#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

// A cleanup request as the language engine takes it.
inference::Prompt cleanupPrompt(const VoiceCleanupRequest& request);
inference::GenOptions cleanupOptions(const VoiceCleanupRequest& request);

// The cleanup's engine port over the shared language engine.
class EngineCleanup final : public dictation::CleanupEngine {
 public:
  EngineCleanup(std::shared_ptr<inference::LanguageEngine> engine, std::function<bool()> loaded,
                std::function<bool()> modelOnDisk)
      : engine_(std::move(engine)), loaded_(std::move(loaded)), modelOnDisk_(std::move(modelOnDisk)) {}

  bool isLoaded() override { return loaded_ && loaded_(); }
  bool modelReady() override { return modelOnDisk_ && modelOnDisk_(); }
  bool cleanupEngineAvailable() override { return engine_ != nullptr; }
  std::optional<std::string> generate(const VoiceCleanupRequest& request) override;

 private:
  std::shared_ptr<inference::LanguageEngine> engine_;
  std::function<bool()> loaded_;
  std::function<bool()> modelOnDisk_;
};

void runCleanVerb(const Arguments& arguments, dictation::CleanupEngine& engine);

}  // namespace tessary::headless
