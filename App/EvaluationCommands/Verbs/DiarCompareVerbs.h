// Two read-only measures of speaker separation on a document's saved
// recording: "--diar-compare" runs the whole-transcribe-then-assign method
// beside the diarize-then-transcribe-each-turn method; "--diar-others-test"
// runs the split of a meeting's "Others" lines.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"
#include "App/DiagnosticCommands/Verbs/SpeakerVerbs.h"

namespace tessary {
class DiarizationService;
}

namespace tessary::headless {

struct DiarCompareServices {
  // The routed transcriber (560 ms chunks) over one buffer in the language.
  std::function<std::vector<Segment>(const PCMBuffer&, const DocumentID&, const std::string& language)> transcribe;
  std::function<std::shared_ptr<DiarizationService>()> makeDiarization;
  std::function<std::optional<int>(const std::string& id)> pinnedSpeakers;
  std::function<std::string()> dictationLanguage;
  SpeakerOperationsFactory speakerOperations;
};

void runDiarCompareVerb(const Value& id, const HeadlessServices& services, const DiarCompareServices& diarization);
void runDiarOthersTestVerb(const Value& id, const HeadlessServices& services, const DiarCompareServices& diarization);

// By start time, a missing start counting as 0; equal starts keep their order.
void sortSegmentsByStart(std::vector<Segment>& segments);

}  // namespace tessary::headless
