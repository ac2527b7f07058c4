// "--meeting-file": a recorded audio file run through the application's own
// steps as one meeting (decode, system speech, vocabulary, saved transcript
// and recording, search index, summary).
#pragma once

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runMeetingFile(const Arguments& arguments, const HeadlessServices& services);

// The path as typed, with a leading tilde expanded and a relative path taken
// from the current folder.
std::filesystem::path fileArgumentPath(const std::string& word);

}  // namespace tessary::headless
