#include <gtest/gtest.h>

#include "App/AppModel/Model/CommitmentMapping.h"

namespace tessary::app {
namespace {

Node commitmentNode(std::string id, std::optional<std::string> by, std::optional<std::string> to,
                    double confidence = 0.8) {
  return Node{NodeID(std::move(id)), "c", NodePayload(Commitment{"send the deck", by, to}), Confidence(confidence),
              NodeStatus::confirmed, Date{}, Date{}};
}

CommitmentMappingInputs inputs() {
  CommitmentMappingInputs in;
  in.userAliases = userAliases("Ada Lovelace");
  in.statusLabel = [](const std::optional<Date>&, bool done, const std::optional<Date>&) {
    return CommitmentStatus{done ? "Resolved" : "No date", done ? "ok" : "plain"};
  };
  in.calendar = DayCalendar::gregorian("UTC");
  return in;
}

TEST(CommitmentMapping, SidesAndPersons) {
  struct Case {
    std::optional<std::string> by, to;
    bool shown;
    Vault::Direction direction;
    std::string person;
  };
  const Case cases[] = {
      {"ADA", "Grace", true, Vault::Direction::owe, "Grace"},
      {"Grace", "me", true, Vault::Direction::owed, "Grace"},
      {"   ", " Grace ", true, Vault::Direction::owe, " Grace "},
      {std::nullopt, std::nullopt, true, Vault::Direction::owe, ""},
      {std::nullopt, "Ada", true, Vault::Direction::owed, ""},
      {" ", "me", true, Vault::Direction::owed, ""},
      {"me", "Ada", true, Vault::Direction::owe, ""},
      {"Grace", "Alan", false, Vault::Direction::owe, ""},
  };
  for (const auto& c : cases) {
    indexdb::ReviewRead read;
    read.commitments = {commitmentNode("n1", c.by, c.to)};
    const auto rows = mapCommitments(read, inputs());
    ASSERT_EQ(rows.size(), c.shown ? 1u : 0u) << c.by.value_or("-") << "/" << c.to.value_or("-");
    if (!c.shown) continue;
    EXPECT_EQ(rows[0].direction, c.direction);
    EXPECT_EQ(rows[0].person, c.person);
    EXPECT_EQ(rows[0].nodeID, "n1");
    EXPECT_TRUE(rows[0].identity);
  }
}

TEST(CommitmentMapping, SourcesAndTheirAbsence) {
  indexdb::ReviewRead read;
  read.commitments = {commitmentNode("n1", "me", "Grace"), commitmentNode("n2", "me", "Bo", 1.0),
                      commitmentNode("n3", "me", "Cy", 0.5)};
  read.provenance = {
      Provenance{"p1", "n1", Provenance::RefKind::node, SegmentID("s1")},
      Provenance{"p2", "n1", Provenance::RefKind::node, SegmentID("s2")},
      Provenance{"p3", "n1", Provenance::RefKind::node, SegmentID("gone")},
  };
  read.segmentDocument = {{"s1", "d1"}, {"s2", "d2"}};
  read.documents = {{"d1", {"standup", "meeting"}}, {"d2", {"Planning", "import"}}};
  const auto rows = mapCommitments(read, inputs());
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0].sources.size(), 2u) << "an unknown segment is dropped";
  EXPECT_EQ(rows[0].source, "Planning") << "case-insensitive title order";
  EXPECT_EQ(rows[0].sourceDocID, "d2");
  EXPECT_EQ(rows[0].sourceKind, "import");
  EXPECT_EQ(rows[1].source, "Added by you");
  EXPECT_EQ(rows[2].source, "From a conversation");
  EXPECT_FALSE(rows[2].sourceDocID);
}

}  // namespace
}  // namespace tessary::app
