// Meeting extraction: two passes of the language model over a document's
// transcript (the action items, chunk by chunk, then one JSON answer with
// people, commitments and facts) and one guarded write into the graph.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Memory/TemporalPlan.h"
#include "Core/Base/Date.h"
#include "Core/Domain/Identifiers.h"
#include "Core/Domain/Segment.h"
#include "Core/Json/Decoder.h"

namespace tessary {
class IndexDatabase;
}

namespace tessary::inference {
class LanguageEngine;
}

namespace tessary::memory {

// The second pass's answer; a missing required key or a value of another
// type makes the whole answer undecodable.
struct Extracted {
  struct P {
    std::string name;
    std::optional<std::string> role;
  };
  struct C {
    std::string text;
    std::optional<std::string> owedBy, owedTo, due;
    std::optional<std::int64_t> segment;
  };
  struct F {
    std::string text;
    std::optional<std::string> kind, subject;
    std::optional<std::int64_t> segment;
  };
  std::vector<P> people;
  std::vector<C> commitments;
  std::vector<F> facts;  // absent or null: none

  static Extracted fromJson(const json::Decoder& decoder);
};

struct ExtractionResult {
  std::vector<std::string> people;  // single names, answer order, repeats kept
  int commitments = 0;               // new commitment nodes
  int edges = 0;
  int facts = 0;                     // new fact nodes
};

struct ExtractionSources {
  IndexDatabase& index;
  inference::LanguageEngine& engine;
  PlanCalendar calendar{};
  std::function<Date()> now{};  // the system clock when empty
  // The engine's context in tokens; the second pass keeps 2048 of it for the answer.
  std::int64_t contextTokens = 16384;
};

// One transcript line per speaker turn, "[i] speaker: text"; blank segments
// give no line but keep their position.
std::vector<std::string> transcriptLines(const std::vector<Segment>& segments);
// Consecutive lines, each chunk closed once it reaches 1,200 words.
std::vector<std::vector<std::string>> extractionChunks(const std::vector<std::string>& lines);
// Pieces between spaces and line feeds.
std::vector<std::string> splitWords(const std::string& line);
// "" when no name is left after trimming.
std::string attendeeLine(const std::vector<std::string>& attendees);

// The first pass over one chunk: the action items as plain text, trimmed;
// "" when the generation fails.
std::string listActionItems(inference::LanguageEngine& engine, const std::vector<std::string>& lines,
                            const std::string& attendeesLine);
// Adds the answer's lines not seen before in the run (ignoring case, "none" dropped).
void collectActionItems(const std::string& answer, std::vector<std::string>& items, std::vector<std::string>& seen);

// The second pass's user prompt.
std::string structuredPrompt(const std::string& attendeesLine, const std::vector<std::string>& actionItems,
                             const std::string& transcript);
extern const char* const kStructuredSystemPrompt;
extern const char* const kStructuredSchema;

// Mines the document into the graph. Throws `TessaryError`, the index
// database's refusals or the engine's error; nothing is written on failure.
// On success the extraction observers hear of the document.
ExtractionResult extract(const ExtractionSources& sources, const DocumentID& documentID,
                         const std::vector<std::string>& attendees);

// Called after every successful extraction with the document's id, on the
// extracting thread. Returns a token; dropping it stops the calls.
using ExtractionObserver = std::function<void(const DocumentID&)>;
std::shared_ptr<void> observeExtractions(ExtractionObserver observer);

}  // namespace tessary::memory
