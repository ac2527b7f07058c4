// What the document operations need of neighbours that other issues build:
// the memory indexer, the delegate's capture-busy probe, the required-models
// check and the shared Gemma engine.
// Each is one process-wide handle, installed once at launch; a handle that
// was never installed answers the safe default stated beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <memory>

#include "Core/Domain/Identifiers.h"

namespace tessary::inference {
class LanguageEngine;
}

namespace tessary::docops {

struct AppHandles {
  // Indexes a recording for search now and waits; its failures stay on its
  // own retry list. Not installed: nothing is indexed.
  std::function<void(const DocumentID&)> indexDocument;
  // Whether a meeting, dictation, recall or spoken command uses the capture
  // device while nobody holds the owner. Not installed: false.
  std::function<bool()> captureBusy;
  // Whether the models a generating operation needs are present. Not
  // installed: true.
  std::function<bool()> requiredModelsReady;
  // Drops a deleted recording from the indexer's pending queue. Not installed: nothing.
  std::function<void(const DocumentID&)> dropFromIndexQueue;
  // Removes a recording's meeting preparation; throws when it cannot. Not installed: nothing.
  std::function<void(const std::string&)> removeMeetingPrep;
  // Removes a recording's running transcript; false when it stays. Not installed: true.
  std::function<bool(const std::string&)> removeRunningTranscript;
  // The meeting preparation saved under a recording, as preparation text. Not installed: none.
  std::function<std::optional<std::string>(const std::string&)> meetingPreparationText;
  // Automatic export's trigger for a meeting whose summary is ready. Not installed: nothing.
  std::function<void(const std::string&)> meetingSummaryReady;
  // Extracts people, commitments and facts of a recording into the graph;
  // answers whether it reports a new commitment; throws its failure. Not installed: nothing extracted.
  std::function<bool(const std::string&)> extractMemory;
  // Drops the acceptance records that point at a removed commitment node. Not installed: nothing.
  std::function<void(const std::string&)> pruneAcceptanceRecord;
  // The process's one Gemma engine. Not installed: none (titles are not made).
  std::function<std::shared_ptr<inference::LanguageEngine>()> sharedGemmaEngine;
};

// Installs the handles (replacing earlier ones); call at launch and in tests.
void installAppHandles(AppHandles handles);
// A copy of the installed handles.
AppHandles appHandles();

// Helpers over the handles with their defaults.
void indexDocument(const DocumentID& documentID);
bool captureBusy();
bool requiredModelsReady();
std::shared_ptr<inference::LanguageEngine> sharedGemmaEngine();

}  // namespace tessary::docops
