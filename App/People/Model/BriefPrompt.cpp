#include "App/People/Model/BriefPrompt.h"

#include <algorithm>
#include <unordered_map>

#include "App/People/Model/CommitmentRules.h"
#include "App/People/Model/Dossiers.h"
#include "App/People/Model/UserIdentity.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::app {

namespace {

constexpr std::size_t kMaxLines = 8;
constexpr std::size_t kMaxQuotes = 3;
constexpr std::size_t kMinQuoteCharacters = 13;
constexpr std::size_t kMaxQuoteCharacters = 200;

bool countsAsUser(const std::optional<std::string>& name, const std::set<std::string>& aliases) {
  if (!name) return false;
  const std::string form = text::lowercased(text::trimmingWhitespace(*name));
  return !form.empty() && aliases.contains(form);
}

std::string direction(const Commitment& c, const std::string& first, const std::set<std::string>& aliases) {
  if (countsAsUser(c.owedBy, aliases)) return "you owe " + first;
  if (c.owedBy && !c.owedBy->empty()) {
    if (c.owedTo && !c.owedTo->empty() && !countsAsUser(c.owedTo, aliases)) return first + " is involved";
    return first + " owes you";
  }
  return "you owe " + first;
}

std::string joined(const std::vector<std::string>& lines, std::size_t limit, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < limit; ++i) out += (i ? separator : "") + lines[i];
  return out;
}

}  // namespace

std::optional<BriefMaterial> gatherBriefMaterial(const indexdb::PeopleRead& read, const std::string& nodeID,
                                                 const std::set<std::string>& userAliases, Date now,
                                                 const calendar::UserCalendar& calendar) {
  std::unordered_map<std::string, const Node*> byID;
  for (const auto& node : read.nodes) byID.emplace(node.id.rawValue(), &node);
  const auto found = byID.find(nodeID);
  if (found == byID.end() || !found->second->payload.is<Person>()) return std::nullopt;
  const Node& node = *found->second;
  const auto& person = *node.payload.as<Person>();

  BriefMaterial m;
  m.label = node.label;
  std::size_t from = 0;
  while (from < m.label.size() && m.label[from] == ' ') ++from;
  m.firstName = from == m.label.size() ? m.label : m.label.substr(from, m.label.find(' ', from) - from);
  m.role = person.role.value_or(person.org.value_or(""));
  m.aliases = person.aliases;
  for (const auto& alias : person.aliases)
    if (!text::equalsCaseInsensitive(alias, m.label)) m.otherNames.push_back(alias);

  std::set<std::string> taken;
  for (const auto& edge : read.edges) {
    if ((edge.type == EdgeType::owedBy || edge.type == EdgeType::owedTo) && edge.dst.rawValue() == nodeID) {
      const auto source = byID.find(edge.src.rawValue());
      if (source != byID.end() && source->second->payload.is<Commitment>() &&
          taken.insert(edge.src.rawValue()).second)
        m.commitments.push_back(*source->second);
    }
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> surfaceList;
  for (const auto& n : read.nodes)
    if (const auto* p = n.payload.as<Person>())
      surfaceList.emplace_back(n.id.rawValue(), PersonIdentity::surfaces(n.label, p->aliases));
  const auto surfacesOf = [](const std::pair<std::string, std::vector<std::string>>& e) { return e.second; };
  for (const auto& n : read.nodes) {
    const auto* c = n.payload.as<Commitment>();
    if (!c || taken.contains(n.id.rawValue())) continue;
    for (const auto* side : {&c->owedBy, &c->owedTo}) {
      if (!*side) continue;
      const auto who = PersonIdentity::resolve(**side, surfaceList, surfacesOf);
      if (who && who->first == nodeID) {
        taken.insert(n.id.rawValue());
        m.commitments.push_back(n);
        break;
      }
    }
  }
  for (const auto& n : m.commitments) {
    const auto& c = *n.payload.as<Commitment>();
    std::string status = "done";
    if (!c.done) status = c.due ? "open, " + text::lowercased(dueLabel(c.due, now, calendar).label) : "open";
    m.commitmentLines.push_back("- " + c.text + " (" + direction(c, m.firstName, userAliases) + "; " + status + ")");
  }
  for (const auto& edge : read.edges) {
    if (edge.type != EdgeType::about || edge.dst.rawValue() != nodeID) continue;
    const auto source = byID.find(edge.src.rawValue());
    if (source == byID.end() || !source->second->payload.is<Fact>()) continue;
    m.facts.push_back(*source->second);
    if (source->second->status == NodeStatus::confirmed)
      m.factLines.push_back("- " + source->second->payload.as<Fact>()->text);
  }

  std::set<std::string> refs = {nodeID};
  for (const auto& f : m.facts) refs.insert(f.id.rawValue());
  for (const auto& c : m.commitments) refs.insert(c.id.rawValue());
  std::set<std::string> seenSegments;
  for (const auto& row : read.provenance)
    if (refs.contains(row.refID) && seenSegments.insert(row.segmentID.rawValue()).second)
      m.evidenceSegmentIDs.push_back(row.segmentID.rawValue());

  // The mentions the dossier's fingerprint covers: one per document, the
  // earliest segment kept.
  std::map<std::string, std::pair<std::int64_t, std::string>> perDocument;
  std::vector<std::string> sources = {nodeID};
  for (const auto& f : m.facts) sources.push_back(f.id.rawValue());
  for (const auto& c : m.commitments) sources.push_back(c.id.rawValue());
  for (const auto& source : sources)
    for (const auto& row : read.provenance) {
      if (row.refID != source) continue;
      const auto doc = read.segmentDocument.find(row.segmentID.rawValue());
      if (doc == read.segmentDocument.end() || !read.documents.contains(doc->second)) continue;
      const auto index = read.segmentIndex.find(row.segmentID.rawValue());
      const std::int64_t position = index == read.segmentIndex.end() ? 0 : index->second;
      auto [kept, added] = perDocument.emplace(doc->second, std::pair{position, row.segmentID.rawValue()});
      if (!added && (position < kept->second.first ||
                     (position == kept->second.first && row.segmentID.rawValue() < kept->second.second)))
        kept->second = {position, row.segmentID.rawValue()};
    }
  for (const auto& [doc, mention] : perDocument) {
    m.mentionDocIDs.push_back(doc);
    m.mentionSegmentIDs.push_back(mention.second);
  }
  return m;
}

std::vector<std::string> briefQuotes(std::vector<Segment> segments) {
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return a.idx > b.idx; });
  std::vector<std::string> quotes;
  std::set<std::string> seen;
  for (const auto& segment : segments) {
    const std::string trimmed = text::trimmingWhitespaceAndNewlines(segment.text);
    if (text::graphemeCount(trimmed) < kMinQuoteCharacters) continue;
    if (!seen.insert(text::lowercased(trimmed)).second) continue;
    quotes.push_back("- \"" + text::graphemePrefix(trimmed, kMaxQuoteCharacters) + "\"");
    if (quotes.size() == kMaxQuotes) break;
  }
  return quotes;
}

std::string briefFingerprint(const BriefMaterial& m) {
  BriefInputs inputs;
  inputs.name = m.label;
  inputs.role = m.role;
  inputs.aliases = m.aliases;
  inputs.commitments = m.commitments;
  inputs.facts = m.facts;
  inputs.mentionDocIDs = m.mentionDocIDs;
  inputs.mentionSegmentIDs = m.mentionSegmentIDs;
  return summaryInputFingerprint(inputs);
}

bool hasBriefMaterial(const BriefMaterial& m, const std::vector<std::string>& quotes) {
  return !m.commitmentLines.empty() || !m.factLines.empty() || !quotes.empty() || !m.role.empty();
}

std::string briefUserPrompt(const BriefMaterial& m, const std::vector<std::string>& quotes) {
  std::string prompt = "Write a 3-4 sentence relationship brief for " + m.label +
                       ": who they are, what's outstanding between you, and recent context. Base it only on the "
                       "details below.\n\n";
  prompt += "Person: " + m.label;
  if (!m.otherNames.empty()) {
    auto names = m.otherNames;
    std::sort(names.begin(), names.end());
    prompt += " (also: " + joined(names, names.size(), ", ") + ")";
  }
  if (!m.role.empty()) prompt += "\nRole: " + m.role;
  if (!m.commitmentLines.empty())
    prompt += "\n\nOutstanding between you:\n" + joined(m.commitmentLines, kMaxLines, "\n");
  if (!m.factLines.empty())
    prompt += "\n\nKnown facts about " + m.firstName + ":\n" + joined(m.factLines, kMaxLines, "\n");
  if (!quotes.empty()) prompt += "\n\nRecent context (quotes):\n" + joined(quotes, quotes.size(), "\n");
  return prompt;
}

}  // namespace tessary::app
