// Answering a question from the library: the grounding (vetted excerpts with
// their neighbours, summary blocks, matching commitments and facts) and the
// streamed answer with one citation per numbered excerpt.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Memory/AskCitation.h"
#include "App/Memory/RetrievedChunk.h"
#include "App/Memory/TemporalPlan.h"
#include "Core/Base/Date.h"
#include "Core/Runtime/Channel.h"

namespace tessary {
class IndexDatabase;
using TextPieces = std::shared_ptr<Channel<std::string>>;
}  // namespace tessary

namespace tessary::inference {
class LanguageEngine;
}

namespace tessary::memory {

class EmbeddingProvider;

struct AskSources {
  IndexDatabase& index;
  EmbeddingProvider& embedder;
  inference::LanguageEngine& engine;
  PlanCalendar calendar{};
  std::function<Date()> now{};  // the system clock when empty
  std::function<std::string()> askerName{};  // `memory::askerName` when empty
};

// Filled for the probe verbs.
struct AskTrace {
  std::vector<std::string> poolIDs;
  std::vector<std::string> vettedIDs;
  std::string rerankVerdict = "unset";
};

struct AskContext {
  std::vector<std::string> summaries;
  std::vector<std::string> memoryLines;
  std::vector<RetrievedChunk> excerpts;
  bool degraded = false;
};

struct AskScope {
  std::optional<std::set<std::string>> kinds{};
  std::optional<std::string> document{};
};

// Never fails.
AskContext askContext(const AskSources& sources, const std::string& query, const std::optional<std::string>& typedQuestion,
                      const AskScope& scope = {}, AskTrace* trace = nullptr);

struct ConversationTurn {
  std::string question;
  std::string answer;
};

struct AskAnswer {
  TextPieces pieces;  // ends with the engine's error when generation fails
  std::vector<AskCitation> citations;  // element n-1 is excerpt [n]
  bool degraded = false;
};

AskAnswer ask(const AskSources& sources, const std::string& question, const std::vector<ConversationTurn>& history,
              const AskScope& scope = {});

// The document's title through a per-call cache; "Document" when it is gone.
std::string documentTitle(IndexDatabase& index, const std::string& documentID, std::map<std::string, std::string>& cache);

// The user's full date ("Thursday, December 17, 2026").
std::string fullDate(Date date);

}  // namespace tessary::memory
