// One read of the knowledge graph's commitments as Commitments rows: whose
// side each is on, which person it concerns, where it was said, its status
// label and its identity key.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppModel/Model/Vault.h"
#include "Storage/Graph/DayCalendar.h"
#include "Storage/IndexDatabase/DocumentReads.h"

namespace tessary::app {

struct CommitmentStatus {
  std::string label;
  std::string tone;  // "plain", "overdue", "today", "soon", "ok"
};

struct CommitmentMappingInputs {
  // The lower-cased words that mean the user.
  std::set<std::string> userAliases;
  // The people area's status label of (due, done, resolvedAt).
  std::function<CommitmentStatus(const std::optional<Date>& due, bool done, const std::optional<Date>& resolvedAt)>
      statusLabel;
  DayCalendar calendar = DayCalendar::current();
};

std::vector<Vault::Commitment> mapCommitments(const indexdb::ReviewRead& read, const CommitmentMappingInputs& inputs);

// "i", "me", "myself", "my", the name lower-cased and its first word lower-cased.
std::set<std::string> userAliases(const std::string& userName);

}  // namespace tessary::app
