// The People screen's dossiers from one read of the graph's people side, the
// address book and the people side stores: a sentence about how often the
// user met each person, the newest mentions, open commitments with the user,
// merged contact details and the state of the relationship brief.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/SideStores.h"
#include "App/AppModel/Model/Vault.h"
#include "App/Memory/SystemContacts.h"
#include "Storage/IndexDatabase/GraphResults.h"

namespace tessary::app {

using ContactDirectory = std::map<std::string, memory::SystemContacts::Info>;

struct DossierContext {
  std::string userName;
  std::set<std::string> userAliases;
  StringDictionary personNotes;
  SummaryRecords summaries;
  PersonBios bios;
  ContactDirectory contacts;
  Date now;
  // The day label of a date ("Today", "3d ago", "Mar 3").
  std::function<std::string(Date)> dayLabel;
};

struct DossierLoad {
  std::vector<Vault::Person> people;                // sorted by name
  std::map<std::string, std::string> fingerprints;  // node id -> brief input fingerprint
};

// `rowIDs` keeps each person's row identity across loads; new ones are added.
DossierLoad buildDossiers(const indexdb::PeopleRead& read, const DossierContext& context,
                          std::map<std::string, std::string>& rowIDs);

// The inputs a relationship brief is written from, as one fingerprint:
// SHA-256 (lower-case hex) of the lines joined by U+0001.
struct BriefInputs {
  std::string name;
  std::string role;
  std::vector<std::string> aliases;
  std::vector<Node> commitments;
  std::vector<Node> facts;
  std::vector<std::string> mentionDocIDs;
  std::vector<std::string> mentionSegmentIDs;
};
std::string summaryInputFingerprint(const BriefInputs& inputs);

std::string dossierSummaryText(const std::string& name, const std::string& role, std::int64_t meetingMentions,
                               std::int64_t allMentions, std::int64_t openCommitments);

struct DossierBio {
  std::string company, title, phone, relationship, alsoKnownAs;
  friend bool operator==(const DossierBio&, const DossierBio&) = default;
};
DossierBio dossierBio(const std::optional<Vault::PersonBio>& stored, const std::string& org, const std::string& role,
                      const std::vector<std::string>& aliases, const std::string& name,
                      const std::optional<memory::SystemContacts::Info>& contact);

// The search entry points' test for a question.
bool looksLikeQuestion(const std::string& text);

}  // namespace tessary::app
