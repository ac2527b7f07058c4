// The commitments board's rules that need no graph: due and status labels,
// reading typed due text, the parties a write stores, new hand-made nodes and
// the sentence every failed write shows.
#pragma once

#include <optional>
#include <string>

#include "App/AppModel/Model/CommitmentMapping.h"
#include "App/AppModel/Model/Vault.h"
#include "App/Calendar/Area/UserCalendar.h"
#include "App/DocumentOperations/ActionItems.h"
#include "Storage/Graph/GraphRecords.h"

namespace tessary::app {

// Every commitment write fails with the document area's error.
using docops::CommitmentWriteError;

// "No date", "Nd overdue", "Due today", "Due in Nd", "Due MMM d".
CommitmentStatus dueLabel(const std::optional<Date>& due, Date now, const calendar::UserCalendar& calendar);
// The due label while open; "Resolved…" once done.
CommitmentStatus commitmentStatusLabel(const std::optional<Date>& due, bool done, const std::optional<Date>& resolvedAt,
                                       Date now, const calendar::UserCalendar& calendar);
// The due date typed text names; none for blank text or text the parser does not read.
std::optional<Date> interpretDue(const std::string& typed, Date relativeTo, const calendar::UserCalendar& calendar);

struct Parties {
  std::optional<std::string> owedBy;
  std::optional<std::string> owedTo;
  friend bool operator==(const Parties&, const Parties&) = default;
};
// `owed`: the person owes the user; `owe`: the user owes the person. The
// person is trimmed of spaces; an empty one is none.
Parties partiesFor(Vault::Direction direction, const std::string& person, const std::string& userName);

// A commitment node made by hand: "node_" and a lower-case UUID, confirmed,
// certain, created and updated now.
Node newCommitmentNode(const std::string& trimmedText, const Parties& parties, const std::optional<Date>& due,
                       Date now);

// What a failed commitment write shows (none for an empty text) and logs.
struct FailureReport {
  std::optional<std::string> message;
  std::optional<std::string> logLine;
};
FailureReport commitmentFailureReport(const std::exception& error, const std::string& verb);

}  // namespace tessary::app
