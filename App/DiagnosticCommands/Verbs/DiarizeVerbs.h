// "--diarize-others" (the split of a meeting's "Others" lines on a test
// document) and "--diarize" (speaker identification of one document, or the
// raw diarizer over several clips joined).
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"
#include "App/DiagnosticCommands/Verbs/SpeakerVerbs.h"
#include "Transcription/Diarizer/DiarizationValues.h"

namespace tessary::headless {

// The raw diarizer over a whole buffer, with no speaker count.
using RawDiarization = std::function<std::vector<SpeakerTurn>(const PCMBuffer&)>;

void runDiarizeOthersVerb(const Value& argument, const HeadlessServices& services, const SpeakerOperationsFactory& make);
void runDiarizeVerb(const Value& argument, const Count& count, const HeadlessServices& services,
                    const SpeakerOperationsFactory& make, const RawDiarization& diarize);

// A file at the path, else the saved recording of the document with that id;
// none when neither exists, the id cannot name a file, or decoding fails.
std::optional<PCMBuffer> loadClipAudio(const std::string& argument, const HeadlessServices& services);
// The saved recording of the document with that id only.
std::optional<PCMBuffer> loadSavedRecording(const std::string& id, const HeadlessServices& services);

}  // namespace tessary::headless
