// "--clean-sequence": a script of dictation texts cleaned in one mode, with
// directives between them that prepare or warm the shared engine, ask for a
// title or pause, each step timed. Reads only its script; writes nothing to
// the library.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/Dictation/DictationProcessor.h"

namespace tessary::headless {

struct CleanSequenceServices {
  dictation::CleanupEngine* cleanup = nullptr;
  // The shared engine prepares for dictation with the mode's warm-up request
  // (none when the mode has none).
  std::function<void(const std::optional<VoiceCleanupRequest>&)> prepareForDictation;
  std::function<void()> warm;
  std::function<std::optional<std::string>(const std::string&)> generateTitle;
};

void runCleanSequenceVerb(const Arguments& arguments, const CleanSequenceServices& services);

}  // namespace tessary::headless
