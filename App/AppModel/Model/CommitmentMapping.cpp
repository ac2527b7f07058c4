#include "App/AppModel/Model/CommitmentMapping.h"

#include "App/AppModel/Model/ListOrders.h"
#include "Storage/Graph/CommitmentIdentity.h"
#include "Core/Text/Text.h"

namespace tessary::app {
namespace {

enum class Party { nobody, user, third };

Party partyOf(const std::optional<std::string>& name, const std::set<std::string>& aliases) {
  if (!name) return Party::nobody;
  // Trimmed of white space only: line breaks stay.
  const std::string trimmed = text::trimmingWhitespace(*name);
  if (trimmed.empty()) return Party::nobody;
  return aliases.contains(text::lowercased(trimmed)) ? Party::user : Party::third;
}

}  // namespace

std::set<std::string> userAliases(const std::string& userName) {
  std::set<std::string> aliases = {"i", "me", "myself", "my"};
  const std::string name = text::lowercased(text::trimmingWhitespace(userName));
  if (!name.empty()) {
    aliases.insert(name);
    aliases.insert(name.substr(0, name.find(' ')));
  }
  return aliases;
}

std::vector<Vault::Commitment> mapCommitments(const indexdb::ReviewRead& read, const CommitmentMappingInputs& inputs) {
  std::vector<Vault::Commitment> rows;
  for (const Node& node : read.commitments) {
    const auto* c = node.payload.as<Commitment>();
    if (!c) continue;
    const Party by = partyOf(c->owedBy, inputs.userAliases), to = partyOf(c->owedTo, inputs.userAliases);
    Vault::Commitment row;
    if (by == Party::nobody && to == Party::user) {
      // Nobody named owes the user: it is owed to the user, by no one known.
      row.direction = Vault::Direction::owed;
    } else if (by != Party::third && to == Party::third) {
      row.direction = Vault::Direction::owe;
      row.person = *c->owedTo;
    } else if (by != Party::third) {
      row.direction = Vault::Direction::owe;
    } else if (to != Party::third) {
      row.direction = Vault::Direction::owed;
      row.person = *c->owedBy;
    } else {
      continue;  // between two other people
    }

    const std::string nodeID = node.id.rawValue();
    for (const Provenance& p : read.provenance) {
      if (p.refID != nodeID) continue;
      const auto segment = read.segmentDocument.find(p.segmentID.rawValue());
      if (segment == read.segmentDocument.end()) continue;
      const auto document = read.documents.find(segment->second);
      if (document == read.documents.end()) continue;
      row.sources.push_back({segment->second, p.segmentID.rawValue(), document->second.title, document->second.kind});
    }
    sortCommitmentSources(row.sources);
    if (!row.sources.empty()) {
      const auto& first = row.sources.front();
      row.source = first.title;
      row.sourceDocID = first.docID;
      row.sourceSegmentID = first.segmentID;
      row.sourceKind = first.kind;
    } else {
      row.source = node.confidence.value() >= 1 ? "Added by you" : "From a conversation";
    }
    if (inputs.statusLabel) {
      const auto status = inputs.statusLabel(c->due, c->done, c->resolvedAt);
      row.due = status.label;
      row.sev = status.tone;
    }
    row.text = c->text;
    row.done = c->done;
    row.nodeID = nodeID;
    row.origin = Vault::Origin::real;
    row.dueDate = c->due;
    row.resolvedAt = c->resolvedAt;
    row.identity = CommitmentIdentity::key(c->text, c->owedBy, c->owedTo, c->due, inputs.calendar);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tessary::app
