#include "App/DiagnosticCommands/Verbs/MemoryVerbs.h"

#include "App/DiagnosticCommands/Support/HeadlessOutput.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::headless {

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
