// "--retranscribe": a recording transcribed again from its saved audio, its
// transcript replaced, its speakers split again, retitled and re-indexed.
#pragma once

#include <functional>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/AutotitleVerb.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"
#include "App/DiagnosticCommands/Verbs/SpeakerVerbs.h"

namespace tessary::headless {

struct RetranscribeServices {
  // The routed transcriber (2240 ms chunks) over a whole buffer, with a language hint.
  std::function<std::vector<Segment>(const PCMBuffer&, const DocumentID&, const std::string& language)> transcribe;
  std::function<std::string()> dictationLanguage;
  // The speaker count pinned for the document, if any.
  std::function<std::optional<int>(const std::string& documentID)> pinnedSpeakers;
  Retitling autoTitle;
  SpeakerOperationsFactory speakerOperations;
};

void runRetranscribeVerb(const Value& document, const Count& count, const HeadlessServices& services,
                         const RetranscribeServices& retranscribe);

}  // namespace tessary::headless
