#include "App/People/Model/CommitmentRules.h"

#include <unicode/calendar.h>

#include "Core/Domain/UUIDText.h"
#include "Core/Text/Text.h"
#include "Modes/DueDate/DueDateParser.h"

namespace tessary::app {

CommitmentStatus dueLabel(const std::optional<Date>& due, Date now, const calendar::UserCalendar& calendar) {
  if (!due) return {"No date", "plain"};
  const Date today = calendar.startOfDay(now).value_or(now);
  if (*due < today) {
    const int n = calendar.daysBetween(*due, now);
    return {n <= 1 ? "1d overdue" : std::to_string(n) + "d overdue", "overdue"};
  }
  if (calendar.isSameDay(*due, now)) return {"Due today", "today"};
  const int n = calendar.daysBetween(now, *due);
  if (n > 3) return {"Due " + calendar.format(*due, "MMM d"), "plain"};
  return {"Due in " + std::to_string(n) + "d", "soon"};
}

CommitmentStatus commitmentStatusLabel(const std::optional<Date>& due, bool done, const std::optional<Date>& resolvedAt,
                                       Date now, const calendar::UserCalendar& calendar) {
  if (!done) return dueLabel(due, now, calendar);
  if (!resolvedAt) return {"Resolved", "ok"};
  if (calendar.isSameDay(*resolvedAt, now)) return {"Resolved today", "ok"};
  const int n = calendar.daysBetween(*resolvedAt, now);
  if (n > 1) return {"Resolved " + std::to_string(n) + "d ago", "ok"};
  return {"Resolved yesterday", "ok"};
}

std::optional<Date> interpretDue(const std::string& typed, Date relativeTo, const calendar::UserCalendar& calendar) {
  const std::string text = text::trimmingWhitespaceAndNewlines(typed);
  if (text.empty()) return std::nullopt;
  const auto icu = calendar.icuCalendar();
  if (!icu) return std::nullopt;
  return DueDateParser::parse(text, relativeTo, *icu);
}

Parties partiesFor(Vault::Direction direction, const std::string& person, const std::string& userName) {
  const std::string trimmed = text::trimmingWhitespace(person);
  const std::optional<std::string> other = trimmed.empty() ? std::nullopt : std::optional(trimmed);
  if (direction == Vault::Direction::owed) return {other, userName};
  return {userName, other};
}

Node newCommitmentNode(const std::string& trimmedText, const Parties& parties, const std::optional<Date>& due,
                       Date now) {
  return Node{NodeID("node_" + newUUIDText(LetterCase::lower)),
              trimmedText,
              NodePayload(Commitment{trimmedText, parties.owedBy, parties.owedTo, due, false, std::nullopt}),
              Confidence(1.0),
              NodeStatus::confirmed,
              now,
              now};
}

FailureReport commitmentFailureReport(const std::exception& error, const std::string& verb) {
  const std::string logLine = "[commitment] failed to " + verb + ": " + error.what();
  if (const auto* write = dynamic_cast<const CommitmentWriteError*>(&error)) {
    switch (write->kind()) {
      case CommitmentWriteError::Case::emptyText: return {};
      case CommitmentWriteError::Case::noAnchor:
        return {"There’s no transcript here yet to attach an action item to. Once this recording has text, you can add "
                "action items to it.",
                logLine};
      case CommitmentWriteError::Case::missingNode:
        return {"That action item is no longer here — it was removed somewhere else.", logLine};
      case CommitmentWriteError::Case::storage: break;
    }
  }
  return {"Couldn’t " + verb + ". Nothing was changed — please try again.", logLine};
}

}  // namespace tessary::app
