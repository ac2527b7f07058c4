// "--switch-bench": how long the shared engine takes to switch between its
// long-request and dictation preparations, alone and in cycles of a summary
// followed by a dictation of a recording.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/RollingFileVerb.h"

namespace tessary::headless {

// The engine's record of its last load.
struct EngineLoadRecord {
  std::int64_t from = 0;
  std::int64_t to = 0;
  double seconds = 0;
  double footprintMB = 0;
};

struct SwitchBenchServices {
  std::function<void()> prepareForLongRequests;
  std::function<void()> prepareForDictation;  // with neither seed nor options
  std::function<std::int64_t()> loadedContextTokens;
  std::function<std::optional<EngineLoadRecord>()> lastLoad;
  // The summarize verb's body on a document id or transcript file, category "meeting".
  std::function<void(const std::string& document)> summarize;
  std::function<PCMBuffer(const std::filesystem::path&)> decode;
  std::function<RoutedRolling()> english;
  std::function<void(const std::function<void()>&)> underDictationLease;
};

void runSwitchBenchVerb(const Arguments& arguments, const SwitchBenchServices& services);

}  // namespace tessary::headless
