// "--soak": the application's services end to end in one process, in the
// order of a busy day — dictations, a recorded meeting through transcription,
// storage, indexing and speakers, a summary made while another dictation
// plays, two generated documents, a translation, a chat question, memory
// extraction and a last dictation — every result printed as it comes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"
#include "App/DiagnosticCommands/Verbs/RollingFileVerb.h"

namespace tessary::headless {

struct SoakServices {
  std::function<RoutedRolling()> english;
  std::function<void(const std::function<void()>&)> underDictationLease;
  // The engine's log hook, installed for the rest of the process.
  std::function<void(std::function<void(const std::string&)>)> installEngineLog;
  // Speaker identification of a document under the per-recording guard; the
  // outcome in its text form.
  std::function<std::string(const DocumentID&)> identifySpeakers;
  std::function<std::optional<std::string>(const DocumentID&)> autoTitle;
  // One chat turn over the library, dictations left out: the outcome's text
  // form and the answer.
  std::function<std::pair<std::string, std::string>(const std::string& question)> chat;
};

void runSoakVerb(const Arguments& arguments, const HeadlessServices& services, const SoakServices& soak);

}  // namespace tessary::headless
