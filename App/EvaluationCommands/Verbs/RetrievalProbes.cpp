#include "App/EvaluationCommands/Verbs/RetrievalProbes.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Support/JSONText.h"
#include "App/DiagnosticCommands/Support/PrintfFormat.h"
#include "App/DiagnosticCommands/Support/SwiftForms.h"
#include "App/Memory/Asking.h"
#include "App/Memory/EmbeddingProvider.h"
#include "App/Memory/Retrieval.h"
#include "App/Memory/TemporalPlan.h"
#include "App/Memory/TurnProbe.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {
namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string channelOf(const memory::RetrievalTrace& trace, const std::string& id) {
  const bool fts = contains(trace.ftsIDs, id);
  const bool cosine = contains(trace.cosineIDs, id);
  return fts && cosine ? "both" : fts ? "fts" : cosine ? "cosine" : "none";
}

// JSON cannot carry text that is not UTF-8.
void writeJSONLine(const json::Value& report) {
  std::string text;
  try {
    text = sortedJSONText(report);
  } catch (...) {
  }
  if (text.empty() || !text::isWellFormedUTF8(text)) {
    writeErr("could not serialize probe output\n");
    return;
  }
  writeOut(text + "\n");
}

}  // namespace

void runRetrievalProbe(const Value& question, const HeadlessServices& services) {
  if (!question || question->empty()) {
    writeErr("usage: --retrieval-probe \"<question>\"\n");
    return;
  }
  const auto index = services.index();
  const auto embedder = services.embedder();
  memory::RetrievalTrace trace;
  const auto plan = memory::plan(*question, std::nullopt, services.now());
  const auto start = std::chrono::steady_clock::now();
  auto hits = memory::retrieve({*index, *embedder}, {*question, 10, std::nullopt, 6, plan, &trace});
  if (plan.newestFirst) memory::orderNewestFirst(hits);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

  std::map<std::string, std::string> titles;
  const Date now = services.now();
  json::Value hitObjects = json::Value::array();
  for (std::size_t rank = 0; rank < hits.size(); ++rank) {
    const auto& row = hits[rank].row;
    auto title = titles.find(row.documentID);
    if (title == titles.end()) {
      if (const auto document = index->document(DocumentID(row.documentID)))
        title = titles.emplace(row.documentID, document->title).first;
    }
    std::string snippet = text::graphemePrefix(row.text, 90);
    std::replace(snippet.begin(), snippet.end(), '\n', ' ');
    const auto boost = trace.recencyBoost.find(row.id);
    hitObjects.push_back(
        {{"ageDays", static_cast<std::int64_t>(now.secondsSince(row.docCreatedAt) / 86400)},
         {"channel", channelOf(trace, row.id)},
         {"documentID", row.documentID},
         {"rank", rank},
         {"recencyBoost", boost == trace.recencyBoost.end() ? 0.0 : boost->second},
         {"score", hits[rank].score},
         {"snippet", snippet},
         {"title", title != titles.end() && !title->second.empty() ? title->second : std::string("(untitled)")},
         {"turnIdx", row.idx}});
  }
  const std::vector<std::string> candidates(trace.docCandidates.begin(),
                                            trace.docCandidates.begin() +
                                                static_cast<std::ptrdiff_t>(std::min<std::size_t>(6, trace.docCandidates.size())));
  writeJSONLine({{"cosineCandidates", trace.cosineIDs.size()},
                 {"deepened", trace.deepenedIDs},
                 {"docCandidates", candidates},
                 {"elapsedMS", elapsed},
                 {"ftsCandidates", trace.ftsIDs.size()},
                 {"hits", hitObjects},
                 {"query", *question},
                 {"returned", hits.size()}});
}

void runEvidenceProbe(const Value& question, const HeadlessServices& services) {
  if (!question || question->empty()) {
    writeErr("usage: --evidence-probe \"<question>\"\n");
    return;
  }
  const auto index = services.index();
  const auto embedder = services.embedder();
  const auto engine = services.gemma();
  memory::AskTrace trace;
  const auto start = std::chrono::steady_clock::now();
  const auto context = memory::askContext({*index, *embedder, *engine}, *question, std::nullopt, {}, &trace);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

  std::map<std::string, std::string> titles;
  json::Value evidence = json::Value::array();
  for (std::size_t rank = 0; rank < context.excerpts.size(); ++rank) {
    const auto& row = context.excerpts[rank].row;
    auto title = titles.find(row.documentID);
    if (title == titles.end()) {
      if (const auto document = index->document(DocumentID(row.documentID)))
        title = titles.emplace(row.documentID, document->title).first;
    }
    const bool approved = std::find(trace.vettedIDs.begin(), trace.vettedIDs.end(), row.id) != trace.vettedIDs.end();
    evidence.push_back({{"approved", approved},
                        {"chunkIdx", row.idx},
                        {"documentID", row.documentID},
                        {"rank", rank},
                        {"text", row.text},
                        {"title", title == titles.end() ? std::string("(untitled)") : title->second}});
  }
  const json::Value report{{"approvedCount", trace.vettedIDs.size()},
                           {"degraded", context.degraded},
                           {"elapsedMS", elapsed},
                           {"evidence", evidence},
                           {"facts", context.memoryLines.size()},
                           {"poolSize", trace.poolIDs.size()},
                           {"query", *question},
                           {"rerankVerdict", trace.rerankVerdict},
                           {"summaries", context.summaries.size()}};
  writeJSONLine(report);
}

void runReembedTurns(const HeadlessServices& services, memory::ContextualEmbedder& embedder) {
  const auto index = services.index();
  writeErr("▸ turns by space BEFORE: " + countsDescription(index->turnEmbVersionCounts()) + "\n▸ re-embedding…\n");
  const auto [turns, space] = memory::reembedTurns(*index, embedder, [](std::size_t done, std::size_t total) {
    writeErr("  " + std::to_string(done) + "/" + std::to_string(total) + "\n");
  });
  writeOut("re-embedded " + std::to_string(turns) + " turns → space=" + space + "\nby space AFTER: " +
           countsDescription(index->turnEmbVersionCounts()) + "\n");
}

void runCosineProbe(const Value& question, const HeadlessServices& services, memory::ContextualEmbedder& embedder) {
  if (!question || question->empty()) {
    writeErr("usage: --cosine-probe \"<question>\"\n");
    return;
  }
  const auto [space, matches] = memory::cosineProbe(*services.index(), embedder, *question, 15);
  std::string report = "query space: " + space + "  ·  floor=" + doubleDescription(0) + "\n";
  for (const auto& match : matches) report += formatted("%.3f", {match.sim}) + "  " + match.text + "\n";
  writeOut(report);
}

}  // namespace tessary::headless
