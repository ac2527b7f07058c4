#include <algorithm>
#include <chrono>
#include <map>

#include "App/Memory/AskKeywords.h"
#include "App/Memory/Asking.h"
#include "App/Memory/Fusion.h"
#include "App/Memory/Orderings.h"
#include "App/Memory/QuestionWords.h"
#include "App/Memory/Rerank.h"
#include "App/Memory/Retrieval.h"
#include "App/Memory/Summaries.h"
#include "Core/Log/Log.h"
#include "Core/ResourceScheduler/ResourceScheduler.h"
#include "Core/Text/Text.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

constexpr std::size_t kRetrievalLimit = 18;
constexpr std::size_t kPerDocument = 6;
constexpr std::size_t kRerankKeep = 12;
constexpr std::size_t kMaxCommitments = 12;
constexpr std::size_t kMaxFacts = 10;

const std::set<std::string>& commitmentWords() {
  static const std::set<std::string> words{"owe",  "owes",  "owed",   "promise", "promised", "commit", "commitment", "commitments",
                                           "task", "tasks", "action", "actions", "due",      "deadline", "deadlines"};
  return words;
}

std::string trimmed(const std::optional<std::string>& s) {
  return s ? text::trimmingWhitespaceAndNewlines(*s) : std::string();
}

// Which documents each graph node was stated in, from its provenance.
struct NodeScoping {
  std::map<std::string, std::set<std::string>> documentsOf;
  std::set<std::string> cited;
};

NodeScoping readScoping(IndexDatabase& index) {
  NodeScoping scoping;
  std::vector<Provenance> records;
  try {
    records = index.allProvenance();
  } catch (const std::exception& e) {
    log::line(std::string("[askContext] citations unreadable \u2014 node scoping is looser than it should be: ") + e.what());
    return scoping;
  }
  std::vector<SegmentID> segmentIDs;
  for (const auto& p : records)
    if (p.refKind == Provenance::RefKind::node) {
      scoping.cited.insert(p.refID);
      segmentIDs.push_back(p.segmentID);
    }
  std::map<std::string, std::string> documentOfSegment;
  try {
    for (const auto& s : index.segments(segmentIDs)) documentOfSegment[s.id.rawValue()] = s.documentID.rawValue();
  } catch (const std::exception&) {
  }
  for (const auto& p : records) {
    if (p.refKind != Provenance::RefKind::node) continue;
    const auto it = documentOfSegment.find(p.segmentID.rawValue());
    if (it != documentOfSegment.end()) scoping.documentsOf[p.refID].insert(it->second);
  }
  return scoping;
}

}  // namespace

AskContext askContext(const AskSources& sources, const std::string& query, const std::optional<std::string>& typedQuestion,
                      const AskScope& scope, AskTrace* trace) {
  IndexDatabase& index = sources.index;
  auto& scheduler = ResourceScheduler::shared();
  const Date now = sources.now ? sources.now() : Date::fromSystemClock(std::chrono::system_clock::now());

  // 1–3. Plan and retrieval (a second one for the user's own wording).
  const TemporalPlan plan = memory::plan(query, typedQuestion, now, sources.calendar);
  const auto retrieveFor = [&](const std::string& text) {
    return scheduler.withLease(ResourcePhase::retrieval, [&](const auto&) {
      return retrieve({index, sources.embedder, sources.calendar},
                      {.query = text, .limit = kRetrievalLimit, .kinds = scope.kinds, .perDocument = kPerDocument,
                       .plan = plan, .document = scope.document});
    });
  };
  std::vector<RetrievedChunk> pool = retrieveFor(query);
  if (typedQuestion && *typedQuestion != query) pool = fuse({pool, retrieveFor(*typedQuestion)}, kRetrievalLimit);

  // 4–6. Rerank.
  const std::optional<std::string> strippedTyped =
      typedQuestion ? std::optional(stripping(*typedQuestion, plan.strip)) : std::nullopt;
  const std::string rerankQuestion = withOriginalWording(stripping(query, plan.strip), strippedTyped);
  if (trace)
    for (const auto& c : pool) trace->poolIDs.push_back(c.row.id);
  const RerankOutcome outcome = scheduler.withLease(
      ResourcePhase::answering, [&](const auto&) { return rerank(sources.engine, rerankQuestion, pool, kRerankKeep); });
  AskContext context;
  std::vector<RetrievedChunk> kept;
  switch (outcome.kind) {
    case RerankOutcome::Kind::none: break;
    case RerankOutcome::Kind::failed:
      context.excerpts = rerankFallback(pool);
      context.degraded = true;
      break;
    case RerankOutcome::Kind::ranked:
      kept = outcome.ranked;
      context.excerpts = outcome.ranked;
      break;
  }
  if (trace) trace->rerankVerdict = outcome.name();

  // 7–9. Order and widen.
  if (plan.newestFirst) {
    orderNewestFirst(kept);
    orderNewestFirst(context.excerpts);
  }
  context.excerpts = expandNeighbors(index, context.excerpts, kept);
  if (trace)
    for (const auto& c : kept) trace->vettedIDs.push_back(c.row.id);

  // 10–15. The graph entries that bear on the question.
  const auto questionWords = keywords(query);
  bool mentionsCommitments = false;
  for (const auto& w : questionWords) mentionsCommitments |= commitmentWords().contains(w);
  const auto nodes = index.allNodes();
  const auto edges = index.allEdges();
  std::map<std::string, int> keptPerDocument;
  for (const auto& c : kept) ++keptPerDocument[c.row.documentID];
  std::set<std::string> excerptDocuments;
  for (const auto& [id, count] : keptPerDocument)
    if (count > 1) excerptDocuments.insert(id);
  if (excerptDocuments.empty())
    for (const auto& [id, count] : keptPerDocument) excerptDocuments.insert(id);
  const auto common = commonKeywords(nodes);
  const NodeScoping scoping = readScoping(index);
  const auto relevant = [&](const Node& node, const std::set<std::string>& words) {
    const auto it = scoping.documentsOf.find(node.id.rawValue());
    if (it != scoping.documentsOf.end() && !it->second.empty()) {
      for (const auto& d : it->second)
        if (excerptDocuments.contains(d)) return true;
      return false;
    }
    if (scoping.cited.contains(node.id.rawValue())) return false;
    return keywordsMatch(words, questionWords, common);
  };
  std::map<std::string, const Node*> nodeByID;
  for (const auto& n : nodes) nodeByID[n.id.rawValue()] = &n;

  // 16. Commitments. Rejected and merged ones are no longer memory.
  struct Line {
    const Node* node;
    const Commitment* commitment;
    std::string owner, recipient;
    bool matches;
  };
  std::vector<Line> lines;
  for (const auto& node : nodes) {
    const auto* c = node.payload.as<Commitment>();
    if (!c || node.status == NodeStatus::rejected || node.status == NodeStatus::merged) continue;
    std::string owner = trimmed(c->owedBy), recipient = trimmed(c->owedTo);
    if (owner.empty()) owner = "unknown";
    if (recipient.empty()) recipient = "unknown";
    for (const auto& e : edges) {
      if (e.src != node.id) continue;
      std::string* party = e.type == EdgeType::owedBy ? &owner : e.type == EdgeType::owedTo ? &recipient : nullptr;
      if (!party || *party != "unknown") continue;
      const auto it = nodeByID.find(e.dst.rawValue());
      *party = it == nodeByID.end() ? "?" : it->second->label;
    }
    const bool matches = relevant(node, keywords(c->text + " " + owner + " " + recipient));
    if (matches || mentionsCommitments) lines.push_back({&node, c, owner, recipient, matches});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    if (a.matches != b.matches) return a.matches;
    return a.node->createdAt > b.node->createdAt;
  });
  if (lines.size() > kMaxCommitments) lines.resize(kMaxCommitments);
  for (const auto& l : lines) {
    std::string line = "- \"" + l.commitment->text + "\" (owed by " + l.owner + ", owed to " + l.recipient + ", recorded " +
                       mediumDate(l.node->createdAt);
    if (l.commitment->due) line += ", due " + mediumDate(*l.commitment->due);
    line += l.commitment->done ? ", done)" : ")";
    context.memoryLines.push_back(std::move(line));
  }

  // 17. Facts.
  std::vector<const Node*> facts;
  for (const auto& node : nodes)
    if (node.payload.as<Fact>() && node.status == NodeStatus::confirmed) facts.push_back(&node);
  std::stable_sort(facts.begin(), facts.end(), [](const Node* a, const Node* b) { return a->createdAt > b->createdAt; });
  std::size_t factCount = 0;
  for (const Node* node : facts) {
    if (factCount >= kMaxFacts) break;
    const auto* f = node->payload.as<Fact>();
    if (!relevant(*node, keywords(f->text + " " + f->subject.value_or("") + " " + f->kind))) continue;
    std::string line = "- Fact (" + f->kind + ", " + mediumDate(f->saidAt.value_or(node->createdAt));
    const std::string subject = f->subject ? text::trimmingWhitespace(*f->subject) : std::string();
    if (!subject.empty()) line += ", about " + *f->subject;
    line += "): " + f->text;
    context.memoryLines.push_back(std::move(line));
    ++factCount;
  }

  // 18. Summary blocks.
  std::size_t mode = 3, limit = 3;
  if (asksAcrossMeetings(query)) {
    mode = 1;
    limit = 4;
  } else if (asksForOverview(query)) {
    mode = 2;
  }
  context.summaries = summaryBlocks(index, kept, mode, limit, plan.newestFirst);
  return context;
}

}  // namespace tessary::memory
