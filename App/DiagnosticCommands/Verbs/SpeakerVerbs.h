// The voiceprint and speaker-label verbs: "--enroll", "--identify-known",
// "--voiceprints", "--diar-turns" and "--rename-speaker", over the
// application's speaker operations.
#pragma once

#include <functional>
#include <memory>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiarizationComposition/SpeakerOperations.h"

namespace tessary::headless {

// Speaker operations over the library, with the one-operation guard.
using SpeakerOperationsFactory = std::function<std::shared_ptr<SpeakerOperations>()>;

void runEnrollVerb(const Value& document, const Value& speakerTo, const Value& name, const SpeakerOperationsFactory& make);
void runIdentifyKnownVerb(const Value& document, const SpeakerOperationsFactory& make);
void runVoiceprintsVerb(const SpeakerOperationsFactory& make);
void runDiarTurnsVerb(const Value& document, const Count& count, const Count& fromSec,
                      const SpeakerOperationsFactory& make);
void runRenameSpeakerVerb(const Value& request, const SpeakerOperationsFactory& make);

// A document id that can name the recording's files; none otherwise.
bool isPlainDocumentID(const Value& document);

}  // namespace tessary::headless
