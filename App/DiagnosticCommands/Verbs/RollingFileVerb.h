// "--rolling-file": a recording dictated as if spoken live — decoded, played
// through rolling dictation at a chosen speed, and its raw and cleaned text
// printed. With "--app-start", as a dictation started right after launch.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/RollingFileRunner.h"

namespace tessary::headless {

// The rolling pipeline for one unified-model language.
struct RoutedRolling {
  std::function<bool()> prewarm;  // false: the speech model is not ready
  RollingRunServices run;
};

struct RollingFileServices {
  std::function<std::string()> dictationLanguage;
  // Nothing when the code routes to the Nemotron 3.5 engine.
  std::function<std::optional<RoutedRolling>(const std::string& code)> route;
  std::function<PCMBuffer(const std::filesystem::path&)> decode;  // 16 kHz mono; throws
  // Runs the work under a dictation-phase lease of the resource scheduler,
  // released however the work ends.
  std::function<void(const std::function<void()>&)> underDictationLease;
};

void runRollingFileVerb(const Arguments& arguments, const RollingFileServices& services);

// "TESSARY_GAIN" applied to the samples (limited to -1…1); the line it writes
// when it changes them. A missing, unreadable or unit gain changes nothing.
void applyEnvironmentGain(PCMBuffer& buffer, const char* gain);

}  // namespace tessary::headless
