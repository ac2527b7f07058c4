// A verb's document argument: the id of a stored document, or the path of a
// transcript text file that is imported as a new document and indexed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/DiagnosticCommands/Verbs/HeadlessServices.h"

namespace tessary::headless {

// The whole file as one segment.
std::optional<DocumentID> resolveDocumentArgument(const std::string& argument, const HeadlessServices& services);
// One segment per line that holds more than spaces and tabs.
std::optional<DocumentID> resolveDocumentArgumentByLines(const std::string& argument,
                                                         const HeadlessServices& services);

// The stored transcript lines of a document; an unreadable transcript counts as none.
std::vector<Segment> segmentsOrNone(const HeadlessServices& services, const DocumentID& id);

// The text split at every line break (LF, VT, FF, CR, CR LF, NEL, LS, PS),
// empty pieces and pieces of only spaces and tabs dropped, pieces untrimmed.
std::vector<std::string> transcriptLines(const std::string& text);

}  // namespace tessary::headless
