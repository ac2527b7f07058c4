// "--dictate-file": a recorded audio file run through the dictation steps
// (decode, system speech, vocabulary, cleanup in a mode, audio kept for
// playback, saved dictation), each part that did not land reported apart.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "App/Dictation/DictationProcessor.h"
#include "App/Dictation/Store/DictationStore.h"
#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

struct DictationServices {
  dictation::CleanupEngine* cleanup = nullptr;
  // Writes the samples as "audio/<id>.wav"; throws its failure.
  std::function<void(std::span<const float>, const DocumentID&)> writeAudio;
  // Saves the dictation; none when the transcript could not be written.
  std::function<std::optional<dictation::DictationSaveReport>(
      const DocumentID&, const std::vector<Segment>&, const std::string& raw, const dictation::DictationResult&,
      double duration)>
      save;
  // The system log.
  std::function<void(const std::string&)> log;
};

void runDictateFileVerb(const Arguments& arguments, const HeadlessServices& services, const DictationServices& dictation);

// The mode name a "--mode" word selects.
std::string dictationModeName(const std::string& lowerCasedWord);

}  // namespace tessary::headless
