// Cleanup of a dictated text by the on-device language model in the chosen
// dictation mode, the check that the answer is a faithful cleanup, the
// warm-up request, and the title a dictation gets without the model.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Domain/Output.h"
#include "Modes/Dictation/VoiceCleanup.h"

namespace tessary::dictation {

// What the processor needs of the shared language engine.
class CleanupEngine {
 public:
  virtual ~CleanupEngine() = default;
  virtual bool isLoaded() = 0;
  // The model files are all on disk (asked only while the engine is not loaded).
  virtual bool modelReady() = 0;
  // The router has an engine for the dictation-cleanup task.
  virtual bool cleanupEngineAvailable() = 0;
  // The streamed answer, concatenated; nothing when generation failed.
  virtual std::optional<std::string> generate(const VoiceCleanupRequest& request) = 0;
};

struct DictationResult {
  std::string mode;
  CleanupState cleanup = CleanupState::failed;
  std::string text;  // the cleaned text when cleaned, else empty
  friend bool operator==(const DictationResult&, const DictationResult&) = default;
};

class DictationProcessor {
 public:
  static DictationResult process(CleanupEngine& engine, std::string_view raw, std::string_view mode);

  // The mode's request with the transcript "seed"; nothing for the raw mode
  // or a mode that is not built in.
  static std::optional<VoiceCleanupRequest> prewarmRequest(std::string_view mode);

  static std::string fallbackTitle(std::string_view text);

  // Why an answer is not a faithful cleanup of the transcript, or nothing.
  static std::optional<std::string> rejectionReason(std::string_view answer, std::string_view transcript);
};

}  // namespace tessary::dictation
