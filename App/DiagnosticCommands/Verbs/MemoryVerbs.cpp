#include "App/DiagnosticCommands/Verbs/MemoryVerbs.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "App/DiagnosticCommands/Verbs/DocumentArguments.h"
#include "App/Memory/Asking.h"
#include "App/Memory/EmbeddingProvider.h"
#include "Core/Base/TessaryError.h"
#include "Core/Text/Text.h"
#include "Pipelines/Ports/ErrorDescription.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {
namespace {

constexpr const char* kExtractUsage = "usage: --extract <docID|transcript-file>\n";

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : std::string(separator)) + item;
  return out;
}

}  // namespace

void runExtract(const Value& document, const HeadlessServices& services) {
  if (!document) {
    writeErr(kExtractUsage);
    return;
  }
  const auto id = resolveDocumentArgumentByLines(*document, services);
  if (!id) {
    writeErr(kExtractUsage);
    return;
  }
  writeErr("▸ Extracting people + commitments into the graph on-device…\n");
  MemoryExtraction extraction;
  try {
    if (!services.extractMemory)
      throw TessaryError::notImplemented("Memory extraction is not available in this build of Tessary.");
    extraction = services.extractMemory(*id);
  } catch (...) {
    writeErr("✗ extraction failed: " + plainDescription(std::current_exception()) + "\n");
    return;
  }
  std::size_t people = 0;
  std::size_t commitments = 0;
  for (const auto& node : services.index()->allNodes()) {
    if (node.payload.is<Person>()) ++people;
    if (node.payload.is<Commitment>()) ++commitments;
  }
  writeOut("\n--- extracted to graph (doc " + id->rawValue() + ") ---\n");
  writeOut("people: " + joined(extraction.people, ", ") + "\n");
  writeOut("new commitments: " + std::to_string(extraction.newCommitments) +
           "  owed-edges: " + std::to_string(extraction.owedEdges) + "\n");
  writeOut("graph total: " + std::to_string(people) + " people, " + std::to_string(commitments) +
           " commitments\n--- end ---\n");
}

void runAsk(const Value& question, const HeadlessServices& services) {
  if (!question) {
    writeErr("usage: --ask \"<question>\"\n");
    return;
  }
  writeErr("▸ Answering from your memory on-device…\n");
  std::string answer;
  try {
    const auto index = services.index();
    const auto embedder = services.embedder();
    const auto engine = services.gemma();
    if (!engine) throw TessaryError::notFound("The on-device language model is not available.");
    const auto result = memory::ask({*index, *embedder, *engine}, *question, {});
    if (result.degraded) writeOut("[sources not verified — relevance check unavailable]\n");
    writeOut("\nQ: " + *question + "\nA: ");
    while (auto piece = result.pieces->next()) {
      writeOut(*piece);
      answer += *piece;
    }
    writeOut("\n");
    const auto cited = memory::citations(answer, result.citations);
    if (cited.empty()) return;
    std::string sources = "Sources:\n";
    for (const auto& citation : cited) sources += "  " + citation.title + " — " + citation.quote + "\n";
    writeOut(sources);
  } catch (...) {
    writeErr("✗ " + plainDescription(std::current_exception()) + "\n");
  }
}

void runAskContext(const Value& question, const HeadlessServices& services) {
  if (!question || question->empty()) {
    writeErr("usage: --ask-context \"<question>\"\n");
    return;
  }
  try {
    const auto index = services.index();
    const auto embedder = services.embedder();
    const auto engine = services.gemma();
    if (!engine) throw TessaryError::notFound("The on-device language model is not available.");
    const auto context = memory::askContext({*index, *embedder, *engine}, *question, std::nullopt);
    std::string report = "--- summaries in context (" + std::to_string(context.summaries.size()) + ") ---\n";
    for (const auto& summary : context.summaries) report += text::graphemePrefix(summary, 200) + "…\n";
    report += "--- facts in context (" + std::to_string(context.memoryLines.size()) + ") ---\n";
    for (const auto& line : context.memoryLines) report += line + "\n";
    report += "--- turns in context (" + std::to_string(context.excerpts.size()) + ") ---\n";
    for (std::size_t n = 0; n < context.excerpts.size(); ++n)
      report += "[" + std::to_string(n + 1) + "] " + text::graphemePrefix(context.excerpts[n].row.contextText, 110) + "\n";
    writeOut(report);
  } catch (...) {
    // The context itself never fails; only opening the index or the engine can.
    writeErr("✗ " + plainDescription(std::current_exception()) + "\n");
  }
}

void runSearch(const Value& query, const HeadlessServices& services) {
  if (!query) {
    writeErr("usage: --search \"<query>\"\n");
    return;
  }
  const auto index = services.index();
  // The query goes to the full-text engine as it stands, as a bound
  // parameter; an expression it cannot parse simply finds nothing.
  const auto segments = index->segments(index->searchText(*query));
  writeOut("--- search '" + *query + "' (" + std::to_string(segments.size()) + " hits) ---\n");
  for (const auto& segment : segments)
    writeOut("  [seg " + text::graphemePrefix(segment.id.rawValue(), 8) + "…] " + segment.text + "\n");
  if (segments.empty()) writeOut("(no matches — transcribe or extract a document first)\n");
  writeOut("--- end ---\n");
}

void runFacts(const HeadlessServices& services, const DateFormatting& formatDate) {
  std::vector<Node> current;
  std::vector<Node> superseded;
  for (auto& node : services.index()->allNodes()) {
    if (!node.payload.is<Fact>()) continue;
    if (node.status == NodeStatus::confirmed) current.push_back(std::move(node));
    else if (node.status == NodeStatus::merged) superseded.push_back(std::move(node));
  }
  sortNodesByDate(current, NodeDate::createdAt);
  sortNodesByDate(superseded, NodeDate::updatedAt);
  writeOut("--- facts (" + std::to_string(current.size()) + " current, " + std::to_string(superseded.size()) +
           " superseded) ---\n");
  for (const auto& node : current) writeOut(nodeLine(node, formatDate));
  if (current.empty()) writeOut("  (none — extract a document first)\n");
  if (!superseded.empty()) {
    writeOut("history:\n");
    for (const auto& node : superseded) writeOut(nodeLine(node, formatDate));
  }
  writeOut("--- end ---\n");
}

}  // namespace tessary::headless
