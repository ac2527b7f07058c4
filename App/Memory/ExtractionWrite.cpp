#include "App/Memory/ExtractionWrite.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "App/Memory/AskKeywords.h"
#include "App/Memory/PersonMentions.h"
#include "App/Memory/PersonResolver.h"
#include "App/Memory/PlanCalendarICU.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Text/Text.h"
#include "Modes/DueDate/DueDateParser.h"
#include "Storage/Graph/CommitmentIdentity.h"
#include "Storage/Graph/PersonIdentity.h"
#include "Storage/IndexDatabase/IndexDatabase.h"

namespace tessary::memory {
namespace {

constexpr double kExtractionConfidence = 0.8;
constexpr double kMachineMadeBelow = 0.95;
constexpr double kSupersessionThreshold = 0.35;
constexpr int kWriteTries = 3;

std::string trimmed(const std::string& text) { return text::trimmingWhitespaceAndNewlines(text); }

DayCalendar dayCalendarOf(const PlanCalendar& calendar) {
  if (calendar.timeZone.empty() && calendar.locale.empty()) return DayCalendar::current();
  const std::string zone = calendar.timeZone.empty() ? DayCalendar::current().timeZoneID() : calendar.timeZone;
  return DayCalendar(zone, calendar.locale.empty() ? currentLocaleID() : calendar.locale);
}

// One run's working state around the plan.
class PlanBuilder {
 public:
  PlanBuilder(const ExtractionInputs& in)
      : in_(in), resolver_(in.nodes, in.now), days_(dayCalendarOf(in.calendar)) {
    for (const Segment& s : in.segments) segmentIDs_.insert(s.id.rawValue());
  }

  PlannedExtraction build() {
    groundListedPeople();
    retireEarlierItems();
    addCommitments();
    addFacts();
    for (const auto& [id, node] : resolver_.pending()) out_.plan.nodesToUpsert.push_back(node);
    for (const auto& [person, segment] : mentions_) cite(person.rawValue(), segment);
    return std::move(out_);
  }

 private:
  // Absent "segment": the first segment; out of range: none.
  std::optional<SegmentID> grounding(const std::optional<std::int64_t>& position) const {
    if (!position) {
      if (in_.segments.empty()) return std::nullopt;
      return in_.segments.front().id;
    }
    if (*position < 0 || *position >= static_cast<std::int64_t>(in_.segments.size())) return std::nullopt;
    return in_.segments[static_cast<std::size_t>(*position)].id;
  }

  void cite(const std::string& refID, const SegmentID& segment) {
    out_.plan.provenanceToInsert.push_back(Provenance{.id = newUUIDText(LetterCase::upper),
                                                      .refID = refID,
                                                      .refKind = Provenance::RefKind::node,
                                                      .segmentID = segment});
  }

  void link(const NodeID& from, const NodeID& to, EdgeType type) {
    out_.plan.edgesToUpsert.push_back(Edge{.id = EdgeID("edge_" + newUUIDText()),
                                           .src = from,
                                           .dst = to,
                                           .type = type,
                                           .confidence = Confidence(kExtractionConfidence),
                                           .createdAt = in_.now});
    ++out_.result.edges;
  }

  void recordMention(const NodeID& person, const std::optional<SegmentID>& hint, const std::string& extraName) {
    const std::vector<std::string> names = resolver_.surfaces(person, extraName);
    std::optional<SegmentID> segment;
    if (hint) {
      const auto found = std::ranges::find_if(in_.segments, [&](const Segment& s) { return s.id == *hint; });
      if (found != in_.segments.end() && segmentMentions(names, *found)) segment = *hint;
    }
    if (!segment) segment = firstMention(names, in_.segments);
    if (!segment) return;
    if (mentionKeys_.insert(person.rawValue() + "|" + segment->rawValue()).second)
      mentions_.emplace_back(person, *segment);
  }

  Node newNode(const std::string& text, NodePayload payload) const {
    return Node{.id = NodeID("node_" + newUUIDText()),
                .label = text,
                .payload = std::move(payload),
                .confidence = Confidence(kExtractionConfidence),
                .status = NodeStatus::confirmed,
                .createdAt = in_.now,
                .updatedAt = in_.now};
  }

  void groundListedPeople() {
    std::vector<std::pair<std::string, std::optional<std::string>>> split;
    for (const Extracted::P& p : in_.answer.people) {
      const std::vector<std::string> parts = PersonIdentity::splitGroup(p.name);
      for (const std::string& part : parts) split.emplace_back(part, parts.size() == 1 ? p.role : std::nullopt);
    }
    for (const auto& [name, role] : split) out_.result.people.push_back(name);
    for (const auto& [listed, unused] : split) {
      const std::string name = trimmed(listed);
      if (name.empty()) continue;
      const auto first = std::ranges::find_if(split, [&](const auto& entry) { return entry.first == listed; });
      const NodeID person = resolver_.resolveOrCreate(name, first->second);
      std::vector<std::string> names{name};
      std::ranges::copy(resolver_.surfaces(person, name), std::back_inserter(names));
      if (auto segment = firstMention(names, in_.segments)) recordMention(person, segment, name);
    }
  }

  // Only items cited in this document go; the rest keep their rows.
  void retireEarlierItems() {
    std::map<std::string, std::vector<const Provenance*>> rowsByRef;
    for (const Provenance& row : in_.provenance) {
      if (row.refKind == Provenance::RefKind::node) rowsByRef[row.refID].push_back(&row);
    }
    for (const Node& node : in_.nodes) {
      const Commitment* commitment = node.payload.as<Commitment>();
      if (!commitment && !node.payload.is<Fact>()) continue;
      if (node.status != NodeStatus::confirmed || node.confidence.value() >= kMachineMadeBelow) continue;
      if (commitment && commitment->done) continue;
      const auto rows = rowsByRef.find(node.id.rawValue());
      if (rows == rowsByRef.end()) continue;
      std::vector<std::string> here;
      for (const Provenance* row : rows->second) {
        if (segmentIDs_.contains(row->segmentID.rawValue())) here.push_back(row->id);
      }
      if (here.empty()) continue;
      if (here.size() == rows->second.size()) {
        out_.plan.nodeIDsToDelete.push_back(node.id);
        out_.plan.provenanceRefIDsToDelete.push_back(node.id.rawValue());
        retired_.insert(node.id.rawValue());
      } else {
        std::ranges::copy(here, std::back_inserter(out_.plan.provenanceRowIDsToDelete));
      }
    }
  }

  std::string commitmentKey(const std::string& text, const std::optional<std::string>& owedBy,
                            const std::optional<std::string>& owedTo, const std::optional<Date>& due) const {
    return CommitmentIdentity::key(text, resolver_.displayName(owedBy), resolver_.displayName(owedTo), due, days_);
  }

  void addParties(const NodeID& commitment, const std::optional<std::string>& names, EdgeType type,
                  const std::optional<SegmentID>& segment) {
    if (!names || text::isBlank(*names)) return;
    for (const auto& [person, part] : resolver_.resolveAll(trimmed(*names), std::nullopt)) {
      recordMention(person, segment, part);
      link(commitment, person, type);
    }
  }

  void addCommitments() {
    std::map<std::string, NodeID> known;
    for (const Node& node : in_.nodes) {
      const Commitment* c = node.payload.as<Commitment>();
      if (!c || retired_.contains(node.id.rawValue())) continue;
      known.insert_or_assign(commitmentKey(c->text, c->owedBy, c->owedTo, c->due), node.id);
    }
    const auto calendar = makeCalendar(in_.calendar, in_.document.createdAt);
    for (const Extracted::C& item : in_.answer.commitments) {
      const std::string text = trimmed(item.text);
      if (text.empty()) continue;
      std::optional<Date> due;
      if (item.due && calendar) due = DueDateParser::parse(*item.due, in_.document.createdAt, *calendar);
      const std::string key = commitmentKey(text, item.owedBy, item.owedTo, due);
      const std::optional<SegmentID> segment = grounding(item.segment);
      if (const auto same = known.find(key); same != known.end()) {
        if (segment) cite(same->second.rawValue(), *segment);
        continue;
      }
      const Node node = newNode(text, Commitment{.text = text, .owedBy = item.owedBy, .owedTo = item.owedTo, .due = due});
      out_.plan.nodesToUpsert.push_back(node);
      ++out_.result.commitments;
      known.insert_or_assign(key, node.id);
      if (segment) cite(node.id.rawValue(), *segment);
      addParties(node.id, item.owedBy, EdgeType::owedBy, segment);
      addParties(node.id, item.owedTo, EdgeType::owedTo, segment);
    }
  }

  static double similarity(const std::string& a, const std::string& b) {
    const std::set<std::string> x = keywords(a), y = keywords(b);
    std::set<std::string> all = x;
    all.insert(y.begin(), y.end());
    if (all.empty()) return -1;
    const auto shared = std::ranges::count_if(x, [&](const std::string& w) { return y.contains(w); });
    return static_cast<double>(shared) / static_cast<double>(all.size());
  }

  void addFacts() {
    // Candidates by node id, so equal similarities resolve the same way every run.
    std::map<std::string, Node> candidates;
    std::map<std::string, NodeID> known;
    for (const Node& node : in_.nodes) {
      if (node.payload.is<Fact>() && node.status == NodeStatus::confirmed && !retired_.contains(node.id.rawValue()))
        candidates.insert_or_assign(node.id.rawValue(), node);
    }
    for (const auto& [id, node] : candidates) {
      const Fact& f = *node.payload.as<Fact>();
      known.insert_or_assign(factKey(f.text, f.kind, f.subject, resolver_), node.id);
    }
    static const std::set<std::string> kinds{"decision", "preference", "detail"};
    for (const Extracted::F& item : in_.answer.facts) {
      const std::string text = trimmed(item.text);
      if (text.empty()) continue;
      std::string kind = text::lowercased(trimmed(item.kind.value_or("")));
      if (!kinds.contains(kind)) kind = "detail";
      std::optional<std::string> subject = item.subject ? std::optional(trimmed(*item.subject)) : std::nullopt;
      if (subject && subject->empty()) subject.reset();
      const std::string key = factKey(text, kind, subject, resolver_);
      const std::optional<SegmentID> segment = grounding(item.segment);
      if (const auto same = known.find(key); same != known.end()) {
        if (segment) cite(same->second.rawValue(), *segment);
        continue;
      }
      const Node node = newNode(text, Fact{.text = text, .kind = kind, .subject = subject, .saidAt = in_.document.createdAt});
      out_.plan.nodesToUpsert.push_back(node);
      ++out_.result.facts;
      known.insert_or_assign(key, node.id);
      if (segment) cite(node.id.rawValue(), *segment);
      if (subject) {
        if (auto person = resolver_.find(*subject)) {
          recordMention(*person, segment, *subject);
          link(node.id, *person, EdgeType::about);
        }
      }
      supersede(node, kind, subject, candidates);
    }
  }

  void supersede(const Node& fresh, const std::string& kind, const std::optional<std::string>& subject,
                 std::map<std::string, Node>& candidates) {
    const std::string kindKey = PersonIdentity::normalize(kind);
    const std::optional<std::string> aboutKey = subjectKey(subject);
    const std::string& text = fresh.payload.as<Fact>()->text;
    const Node* best = nullptr;
    double bestScore = 0;
    for (const auto& [id, candidate] : candidates) {
      const Fact& f = *candidate.payload.as<Fact>();
      if (PersonIdentity::normalize(f.kind) != kindKey || subjectKey(f.subject) != aboutKey) continue;
      const double score = similarity(f.text, text);
      if (score < kSupersessionThreshold) continue;
      if (!best || score > bestScore) {
        best = &candidate;
        bestScore = score;
      }
    }
    if (!best) return;
    const Date matchDate = best->payload.as<Fact>()->saidAt.value_or(best->createdAt);
    if (matchDate > in_.document.createdAt) {
      out_.plan.nodesToUpsert.push_back(merged(fresh));
      return;
    }
    out_.plan.nodesToUpsert.push_back(merged(*best));
    candidates.erase(best->id.rawValue());
  }

  Node merged(Node node) const {
    node.status = NodeStatus::merged;
    node.updatedAt = in_.now;
    return node;
  }

  const ExtractionInputs& in_;
  PersonResolver resolver_;
  DayCalendar days_;
  std::set<std::string> segmentIDs_;
  std::set<std::string> retired_;
  std::set<std::string> mentionKeys_;
  std::vector<std::pair<NodeID, SegmentID>> mentions_;
  PlannedExtraction out_;
};

}  // namespace

std::string factKey(const std::string& text, const std::string& kind, const std::optional<std::string>& subject,
                    const PersonResolver& resolver) {
  std::string about = PersonIdentity::normalize(text::trimmingWhitespace(resolver.displayName(subject)));
  if (about.empty()) about = "-";
  return PersonIdentity::normalize(text) + '\x01' + PersonIdentity::normalize(kind) + '\x01' + about;
}

std::optional<std::string> subjectKey(const std::optional<std::string>& subject) {
  if (!subject) return std::nullopt;
  const std::string trimmedSubject = text::trimmingWhitespaceAndNewlines(*subject);
  if (trimmedSubject.empty()) return std::nullopt;
  return PersonIdentity::normalize(trimmedSubject);
}

PlannedExtraction planExtraction(const ExtractionInputs& inputs) { return PlanBuilder(inputs).build(); }

ExtractionResult writeExtraction(IndexDatabase& index, const Extracted& answer, const Document& document,
                                 const std::vector<Segment>& segments, const SourceSnapshot& snapshot,
                                 const PlanCalendar& calendar, Date now) {
  for (int attempt = 1;; ++attempt) {
    // Read before the graph, so any write after it shows as a newer revision.
    const std::int64_t revision = index.graphRevision();
    const std::vector<Node> nodes = index.allNodes();
    const std::vector<Provenance> provenance = index.allProvenance();
    PlannedExtraction planned = planExtraction({answer, document, segments, nodes, provenance, now, calendar});
    try {
      index.applyExtraction(planned.plan, snapshot, revision);
      return std::move(planned.result);
    } catch (const IndexDatabase::ExtractionError& e) {
      if (e.kind() != IndexDatabase::ExtractionError::Case::graphChanged) throw;
      if (attempt == kWriteTries)
        throw std::runtime_error("Memory kept changing while this recording's extraction was saved. Try again.");
    }
  }
}

}  // namespace tessary::memory
