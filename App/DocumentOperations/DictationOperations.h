// Changing a saved dictation: reformatting it in another dictation mode,
// storing a hand edit of its processed text, and transforming it with a
// summary template. One slot, the model's `reprocessingDictID`, keeps these
// changes one at a time.
#pragma once

#include <functional>
#include <string>

#include "App/DocumentOperations/GeneratedOutputs.h"
#include "App/DocumentOperations/ModelPort.h"
#include "App/DocumentOperations/OutputEdits.h"

namespace tessary::docops {

// The dictation post-processing of a raw text in a mode.
using DictationProcessing = std::function<DictationCleanupResult(const std::string& raw, const std::string& mode)>;
// Rewrites a text by an instruction; empty on failure.
using TextRewriting = std::function<std::string(const std::string& text, const std::string& instruction)>;

void reprocessDictation(DocumentModel& model, const DictationProcessing& process, const std::string& rowID,
                        const std::string& modeName);
void setDictationProcessed(DocumentModel& model, const std::string& rowID, const std::string& text);
void applyDictationTemplate(DocumentModel& model, const TextRewriting& rewrite, const std::string& rowID,
                            const SummaryTemplate& summaryTemplate);

}  // namespace tessary::docops
