#include "App/People/Model/Dossiers.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <unordered_map>

#include "App/AppModel/Model/ListOrders.h"
#include "App/Calendar/Records/CalendarRecords.h"
#include "App/People/Model/UserIdentity.h"
#include "Core/Domain/UUIDText.h"
#include "Core/Json/RawValue.h"
#include "Core/Text/Text.h"
#include "Storage/Graph/PersonIdentity.h"

namespace tessary::app {

namespace {

constexpr double kNewForSeconds = 604800;
constexpr std::size_t kTimelineLength = 8;

struct Mention {
  std::string docID;
  std::string segmentID;
  std::int64_t position = 0;
  std::string note;
  const indexdb::PeopleRead::DocumentInfo* info = nullptr;
};

std::string firstWordOr(const std::string& name) {
  std::size_t from = 0;
  while (from < name.size() && name[from] == ' ') ++from;
  if (from == name.size()) return name;
  return name.substr(from, name.find(' ', from) - from);
}

bool blank(const std::string& side) { return text::trimmingWhitespace(side).empty(); }

bool userOrUnnamed(const std::optional<std::string>& side, const std::set<std::string>& aliases) {
  return !side || blank(*side) || isUserAlias(*side, aliases);
}

std::string joinedBy(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

}  // namespace

std::string summaryInputFingerprint(const BriefInputs& in) {
  const std::string sep = "\x02";
  std::vector<std::string> lines = {in.name, in.role};
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  for (const auto& a : sorted(in.aliases)) lines.push_back(a);
  std::vector<std::string> commitmentLines;
  for (const auto& node : in.commitments) {
    const auto* c = node.payload.as<Commitment>();
    if (!c) continue;
    commitmentLines.push_back(node.id.rawValue() + sep + c->text + sep + c->owedBy.value_or("-") + sep +
                              c->owedTo.value_or("-") + sep +
                              (c->due ? calendar::shortestDecimal(c->due->unixSeconds()) : std::string("-")) + sep +
                              (c->done ? "true" : "false"));
  }
  for (const auto& line : sorted(commitmentLines)) lines.push_back(line);
  std::vector<std::string> factLines;
  for (const auto& node : in.facts) {
    const auto* f = node.payload.as<Fact>();
    if (!f) continue;
    factLines.push_back(node.id.rawValue() + sep + f->text + sep + f->subject.value_or("-") + sep +
                        std::string(rawValue(node.status)));
  }
  for (const auto& line : sorted(factLines)) lines.push_back(line);
  for (const auto& d : sorted(in.mentionDocIDs)) lines.push_back(d);
  for (const auto& s : sorted(in.mentionSegmentIDs)) lines.push_back(s);
  const std::string joined = joinedBy(lines, "\x01");
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest.data());
  return hexDigest(std::vector<unsigned char>(digest.begin(), digest.end()));
}

std::string dossierSummaryText(const std::string& name, const std::string& role, std::int64_t meetingMentions,
                               std::int64_t allMentions, std::int64_t openCommitments) {
  const std::string first = firstWordOr(name);
  if (allMentions == 0)
    return "Added by you — no conversations yet. As " + first +
           " shows up in your meetings and notes, this dossier fills in automatically.";
  std::string text = role.empty() ? "" : role + ". ";
  const bool met = meetingMentions > 0;
  const std::int64_t count = met ? meetingMentions : allMentions;
  text += "You've crossed paths with " + first + " across " + std::to_string(count) + " " +
          (met ? "conversation" : "note") + (count == 1 ? "" : "s");
  if (openCommitments == 0) return text + ".";
  return text + ", with " + std::to_string(openCommitments) + " open commitment" +
         (openCommitments == 1 ? "" : "s") + " between you.";
}

DossierBio dossierBio(const std::optional<Vault::PersonBio>& stored, const std::string& org, const std::string& role,
                      const std::vector<std::string>& aliases, const std::string& name,
                      const std::optional<memory::SystemContacts::Info>& contact) {
  std::string company = org, title = role;
  if (const auto dot = role.find("\u00B7"); dot != std::string::npos) {
    company = text::trimmingWhitespace(role.substr(0, dot));
    title = text::trimmingWhitespace(role.substr(dot + std::string("\u00B7").size()));
    if (company.empty()) std::swap(company, title);
  }
  if (company.empty() && contact) company = contact->company;
  if (title.empty() && contact) title = contact->title;
  const std::string phone = contact ? contact->phone : "";
  const auto pick = [&](const char* key, const std::string& storedValue, const std::string& candidate) {
    if (stored && stored->cleared.contains(key)) return std::string();
    if (stored && !storedValue.empty()) return storedValue;
    return candidate;
  };
  DossierBio bio;
  bio.company = pick("company", stored ? stored->company : "", company);
  bio.title = pick("title", stored ? stored->title : "", title);
  bio.phone = pick("phone", stored ? stored->phone : "", phone);
  bio.relationship = stored ? stored->relationship : "";
  std::vector<std::string> other;
  for (const auto& alias : aliases)
    if (!text::equalsCaseInsensitive(alias, name) && !blank(alias)) other.push_back(alias);
  bio.alsoKnownAs = joinedBy(other, ", ");
  return bio;
}

bool looksLikeQuestion(const std::string& value) {
  const std::string lower = text::lowercased(value);
  if (lower.ends_with("?")) return true;
  for (const char* prefix : {"what", "who", "when", "how", "why", "where", "do ", "does ", "is ", "are ", "did "})
    if (lower.starts_with(prefix)) return true;
  return false;
}

DossierLoad buildDossiers(const indexdb::PeopleRead& read, const DossierContext& ctx,
                          std::map<std::string, std::string>& rowIDs) {
  std::vector<const Node*> persons, commitmentNodes;
  std::unordered_map<std::string, const Node*> facts, commitments, byID;
  for (const auto& node : read.nodes) {
    byID[node.id.rawValue()] = &node;
    if (node.payload.is<Person>()) persons.push_back(&node);
    else if (node.payload.is<Commitment>()) {
      commitmentNodes.push_back(&node);
      commitments[node.id.rawValue()] = &node;
    } else if (node.payload.is<Fact>()) {
      facts[node.id.rawValue()] = &node;
    }
  }
  std::unordered_map<std::string, std::vector<const Node*>> factsOf, commitmentsOf;
  for (const auto& edge : read.edges) {
    if (edge.type == EdgeType::about) {
      if (const auto f = facts.find(edge.src.rawValue()); f != facts.end()) factsOf[edge.dst.rawValue()].push_back(f->second);
    } else if (edge.type == EdgeType::owedBy || edge.type == EdgeType::owedTo) {
      if (const auto c = commitments.find(edge.src.rawValue()); c != commitments.end())
        commitmentsOf[edge.dst.rawValue()].push_back(c->second);
    }
  }
  std::unordered_map<std::string, std::vector<const Provenance*>> provenanceOf;
  for (const auto& row : read.provenance) provenanceOf[row.refID].push_back(&row);
  // Who a commitment's side names, resolved once per distinct text over all
  // people: the one person with that exact name, else the one it could only
  // mean.
  std::vector<std::pair<std::string, std::vector<std::string>>> surfaceList;
  std::unordered_map<std::string, std::set<std::string>> exactOwners;
  for (const Node* p : persons) {
    surfaceList.emplace_back(p->id.rawValue(), PersonIdentity::surfaces(p->label, p->payload.as<Person>()->aliases));
    for (const auto& surface : surfaceList.back().second)
      exactOwners[PersonIdentity::normalize(surface)].insert(p->id.rawValue());
  }
  const auto surfacesOf = [](const std::pair<std::string, std::vector<std::string>>& entry) { return entry.second; };
  std::unordered_map<std::string, std::optional<std::string>> resolved;
  const auto resolve = [&](const std::string& name) -> std::optional<std::string> {
    if (const auto known = resolved.find(name); known != resolved.end()) return known->second;
    std::optional<std::string> who;
    const std::string key = PersonIdentity::normalize(name);
    if (!key.empty()) {
      const auto exact = exactOwners.find(key);
      if (exact != exactOwners.end()) {
        if (exact->second.size() == 1) who = *exact->second.begin();
      } else if (const auto loose = PersonIdentity::resolve(name, surfaceList, surfacesOf)) {
        who = loose->first;
      }
    }
    resolved.emplace(name, who);
    return who;
  };
  // Each person's commitments found by name, in node id order, each added
  // once on the first side that names them.
  std::unordered_map<std::string, std::vector<const Node*>> namedCommitments;
  for (const Node* c : commitmentNodes) {
    const auto* payloadC = c->payload.as<Commitment>();
    std::set<std::string> added;
    for (const auto* side : {&payloadC->owedBy, &payloadC->owedTo}) {
      if (!*side) continue;
      if (const auto who = resolve(**side); who && added.insert(*who).second) namedCommitments[*who].push_back(c);
    }
  }

  DossierLoad load;
  for (const Node* p : persons) {
    if (nodeIsMe(*p, ctx.userName, ctx.userAliases)) continue;
    const std::string pid = p->id.rawValue();
    const auto& payload = *p->payload.as<Person>();
    const std::string roleText = payload.role.value_or(payload.org.value_or(""));
    const std::string orgText = payload.org.value_or("");
    const auto surfaces = PersonIdentity::surfaces(p->label, payload.aliases);

    std::optional<memory::SystemContacts::Info> contact;
    if (!ctx.contacts.empty())
      for (const auto& surface : surfaces)
        if (const auto it = ctx.contacts.find(text::lowercased(surface)); it != ctx.contacts.end()) {
          contact = it->second;
          break;
        }
    const auto storedBio = ctx.bios.find(pid);
    const auto bio = dossierBio(storedBio == ctx.bios.end() ? std::nullopt : std::optional(storedBio->second), orgText,
                                roleText, payload.aliases, p->label, contact);

    std::vector<const Node*> mine = commitmentsOf[pid];
    std::set<std::string> seen;
    for (const Node* c : mine) seen.insert(c->id.rawValue());
    for (const Node* c : namedCommitments[pid])
      if (seen.insert(c->id.rawValue()).second) mine.push_back(c);
    const auto& myFacts = factsOf[pid];

    std::vector<std::pair<std::string, std::string>> sources = {{pid, ""}};  // id, label
    for (const Node* f : myFacts) sources.emplace_back(f->id.rawValue(), f->label);
    for (const Node* c : mine) sources.emplace_back(c->id.rawValue(), c->label);
    std::map<std::string, Mention> perDocument;
    std::vector<std::string> documentOrder;
    for (std::size_t s = 0; s < sources.size(); ++s) {
      const auto rows = provenanceOf.find(sources[s].first);
      if (rows == provenanceOf.end()) continue;
      for (const Provenance* row : rows->second) {
        const std::string segment = row->segmentID.rawValue();
        const auto doc = read.segmentDocument.find(segment);
        if (doc == read.segmentDocument.end()) continue;
        const auto info = read.documents.find(doc->second);
        if (info == read.documents.end()) continue;
        const auto index = read.segmentIndex.find(segment);
        Mention mention{doc->second, segment, index == read.segmentIndex.end() ? 0 : index->second,
                        s == 0 || sources[s].second.empty() ? "Mentioned" : sources[s].second, &info->second};
        auto [kept, added] = perDocument.emplace(doc->second, mention);
        if (added) {
          documentOrder.push_back(doc->second);
        } else if (mention.position < kept->second.position ||
                   (mention.position == kept->second.position && segment < kept->second.segmentID)) {
          kept->second = mention;
        }
      }
    }
    std::vector<Mention> mentions;
    for (const auto& id : documentOrder) mentions.push_back(perDocument[id]);
    std::stable_sort(mentions.begin(), mentions.end(), [](const Mention& a, const Mention& b) {
      if (a.info->createdAt != b.info->createdAt) return a.info->createdAt > b.info->createdAt;
      return a.docID < b.docID;
    });
    std::int64_t meetingCount = 0;
    std::optional<Date> lastMeeting;
    for (const auto& m : mentions)
      if (m.info->kind == "meeting") {
        if (!lastMeeting) lastMeeting = m.info->createdAt;
        ++meetingCount;
      }
    std::int64_t open = 0;
    for (const Node* c : mine) {
      const auto* commitment = c->payload.as<Commitment>();
      if (commitment->done) continue;
      if (userOrUnnamed(commitment->owedBy, ctx.userAliases) != userOrUnnamed(commitment->owedTo, ctx.userAliases))
        ++open;
    }
    auto& rowID = rowIDs[pid];
    if (rowID.empty()) rowID = newUUIDText();

    BriefInputs inputs{p->label, roleText, payload.aliases, {}, {}, {}, {}};
    for (const Node* c : mine) inputs.commitments.push_back(*c);
    for (const Node* f : myFacts) inputs.facts.push_back(*f);
    for (const auto& m : mentions) {
      inputs.mentionDocIDs.push_back(m.docID);
      inputs.mentionSegmentIDs.push_back(m.segmentID);
    }
    const std::string fingerprint = summaryInputFingerprint(inputs);
    load.fingerprints[pid] = fingerprint;

    Vault::Person person;
    person.id = rowID;
    person.name = p->label;
    person.role = roleText;
    person.isNew = p->createdAt > ctx.now.adding(-kNewForSeconds);
    person.notes = ctx.personNotes.contains(pid) ? ctx.personNotes.at(pid) : "";
    person.lastMet = lastMeeting ? ctx.dayLabel(*lastMeeting) : "—";
    person.meetings = meetingCount;
    person.openCommitments = open;
    for (std::size_t i = 0; i < mentions.size() && i < kTimelineLength; ++i) {
      const auto& m = mentions[i];
      person.timeline.push_back(Vault::Touch{ctx.dayLabel(m.info->createdAt), m.info->title, m.note,
                                             m.info->createdAt, m.docID, m.info->kind, m.segmentID});
    }
    person.nodeID = pid;
    person.company = bio.company;
    person.title = bio.title;
    person.phone = bio.phone;
    person.relationship = bio.relationship;
    person.alsoKnownAs = bio.alsoKnownAs;
    person.origin = Vault::Origin::real;
    const auto record = ctx.summaries.find(pid);
    const bool hasText = record != ctx.summaries.end() && record->second.origin != SummaryRecord::Origin::cleared &&
                         !record->second.text.empty();
    if (!hasText) {
      person.summaryOrigin = Vault::SummaryOrigin::computed;
      person.summary = dossierSummaryText(p->label, roleText, meetingCount, std::int64_t(mentions.size()), open);
    } else if (record->second.origin == SummaryRecord::Origin::authored) {
      person.summaryOrigin = Vault::SummaryOrigin::authored;
      person.summary = record->second.text;
    } else {
      person.summaryOrigin = Vault::SummaryOrigin::generated;
      person.summary = record->second.text;
      person.summaryStale = !record->second.fingerprint || *record->second.fingerprint != fingerprint;
    }
    load.people.push_back(std::move(person));
  }
  std::stable_sort(load.people.begin(), load.people.end(), [](const Vault::Person& a, const Vault::Person& b) {
    return localizedCaseInsensitiveLess(a.name, b.name);
  });
  return load;
}

}  // namespace tessary::app
