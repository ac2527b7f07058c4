#include "App/People/Model/CommitmentRules.h"

#include <gtest/gtest.h>

namespace tessary::app {
namespace {

const calendar::UserCalendar kUTC("UTC", "en_US");
constexpr double kDay = 86400;
// Monday 2026-12-14, 15:00 UTC.
const Date kNow = Date::fromUnixSeconds(1797206400 + 15 * 3600);
Date at(double days, double hour = 9) { return Date::fromUnixSeconds(1797206400 + days * kDay + hour * 3600); }

TEST(CommitmentRules, DueAndStatusLabels) {
  const struct {
    std::optional<Date> due;
    bool done;
    std::optional<Date> resolved;
    CommitmentStatus expected;
  } cases[] = {
      {std::nullopt, false, std::nullopt, {"No date", "plain"}},
      {at(0), false, std::nullopt, {"Due today", "today"}},
      {at(-1), false, std::nullopt, {"1d overdue", "overdue"}},
      {at(-3), false, std::nullopt, {"3d overdue", "overdue"}},
      {at(1), false, std::nullopt, {"Due in 1d", "soon"}},
      {at(3), false, std::nullopt, {"Due in 3d", "soon"}},
      {at(4), false, std::nullopt, {"Due Dec 18", "plain"}},
      {at(-3), true, std::nullopt, {"Resolved", "ok"}},
      {std::nullopt, true, at(0), {"Resolved today", "ok"}},
      {std::nullopt, true, at(-1), {"Resolved yesterday", "ok"}},
      {std::nullopt, true, at(-5), {"Resolved 5d ago", "ok"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto got = commitmentStatusLabel(cases[i].due, cases[i].done, cases[i].resolved, kNow, kUTC);
    EXPECT_EQ(got.label, cases[i].expected.label) << i;
    EXPECT_EQ(got.tone, cases[i].expected.tone) << i;
  }
}

TEST(CommitmentRules, PartiesAndDueText) {
  EXPECT_EQ(partiesFor(Vault::Direction::owed, "  ", "Sam"), (Parties{std::nullopt, "Sam"}));
  EXPECT_EQ(partiesFor(Vault::Direction::owe, " Ana\t", "Sam"), (Parties{"Sam", "Ana"}));
  EXPECT_EQ(partiesFor(Vault::Direction::owe, "Ana", ""), (Parties{"", "Ana"}));
  EXPECT_FALSE(interpretDue(" \n ", kNow, kUTC));
  EXPECT_FALSE(interpretDue("blorp", kNow, kUTC));
  EXPECT_TRUE(interpretDue("tomorrow", kNow, kUTC));
  const Node node = newCommitmentNode("Send", Parties{"Sam", "Ana"}, std::nullopt, kNow);
  EXPECT_TRUE(node.id.rawValue().starts_with("node_"));
  EXPECT_EQ(node.label, "Send");
  EXPECT_EQ(node.status, NodeStatus::confirmed);
}

TEST(CommitmentRules, FailureReports) {
  EXPECT_FALSE(commitmentFailureReport(CommitmentWriteError::emptyText(), "add that commitment").message);
  EXPECT_EQ(commitmentFailureReport(CommitmentWriteError::missingNode(), "mark that done").message,
            "That action item is no longer here — it was removed somewhere else.");
  const auto storage = commitmentFailureReport(CommitmentWriteError::storage("disk"), "delete that commitment");
  EXPECT_EQ(storage.message, "Couldn’t delete that commitment. Nothing was changed — please try again.");
  EXPECT_EQ(storage.logLine, "[commitment] failed to delete that commitment: disk");
  EXPECT_EQ(commitmentFailureReport(std::runtime_error("x"), "reopen that").message,
            "Couldn’t reopen that. Nothing was changed — please try again.");
  EXPECT_TRUE(commitmentFailureReport(CommitmentWriteError::noAnchor(), "v").message->starts_with("There’s no transcript"));
}

}  // namespace
}  // namespace tessary::app
