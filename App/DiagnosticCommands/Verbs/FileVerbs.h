// "--meeting-file": a recorded audio file run through the application's own
// steps as one meeting (decode, system speech, vocabulary, saved transcript
// and recording, search index, summary).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "App/DiagnosticCommands/Dispatch/VerbHandlers.h"
#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

void runMeetingFile(const Arguments& arguments, const HeadlessServices& services);

// The path as typed, with a leading tilde expanded and a relative path taken
// from the current folder.
std::filesystem::path fileArgumentPath(const std::string& word);

// The file named by `option`, when it is given and exists; otherwise writes
// `usage` or "file not found: …" to standard error and returns none.
std::optional<std::filesystem::path> existingFileArgument(std::string_view option, const std::string& usage,
                                                          const Arguments& arguments);

}  // namespace tessary::headless
