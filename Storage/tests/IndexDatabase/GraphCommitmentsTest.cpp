// Commitment operations: reuse by identity key, party edges that link only a
// name that denotes one person, and merges that move citations and edges.
#include <gtest/gtest.h>

#include <thread>

#include "GraphTestSupport.h"

namespace tessary::testing {
namespace {

using GraphCommitmentsTest = GraphTest;

// 2026-03-05T12:00:00Z
const Date kDue = Date::fromUnixSeconds(1772712000);

TEST_F(GraphCommitmentsTest, CreateReusesTheFirstOpenCommitmentWithTheSameKey) {
  db().upsert(commitmentNode("node_c3", "Send the deck", "Zoë", std::nullopt, kDue));
  db().upsert(commitmentNode("node_c2", "send the deck ", "zoe", std::nullopt, kDue.adding(3600)));
  Node done = commitmentNode("node_c1", "Send the deck", "Zoë", std::nullopt, kDue);
  done.payload.as<Commitment>()->done = true;
  db().upsert(done);

  const auto first = db().createCommitment(
      commitmentNode("node_new", "  SEND the Deck", "ZOE ", std::nullopt, kDue), SegmentID("seg_1"));
  EXPECT_TRUE(first.reusedExisting);
  EXPECT_EQ(first.node, storedNode("node_c2"));
  EXPECT_FALSE(storedNode("node_new"));

  // The same anchor is cited once; another anchor adds a row with a canonical upper-case UUID.
  db().createCommitment(commitmentNode("node_new", "Send the deck", "Zoë", std::nullopt, kDue),
                        SegmentID("seg_1"));
  EXPECT_EQ(rowCount("provenance WHERE json_extract(json,'$.refID') = 'node_c2'"), 1);
  db().createCommitment(commitmentNode("node_new", "Send the deck", "Zoë", std::nullopt, kDue),
                        SegmentID("seg_2"));
  const auto id = scalarText("SELECT id FROM provenance WHERE segment_id = 'seg_2'");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 36u);
  EXPECT_EQ(id->find_first_of("abcdef"), std::string::npos);
  for (const Provenance& row : db().allProvenance()) EXPECT_EQ(row.refKind, Provenance::RefKind::node);

  // Another day: a new node.
  const auto other = db().createCommitment(
      commitmentNode("node_new", "Send the deck", "Zoë", std::nullopt, kDue.adding(86400)));
  EXPECT_FALSE(other.reusedExisting);
  EXPECT_EQ(storedNode("node_new"), other.node);
}

TEST_F(GraphCommitmentsTest, ConcurrentCreationsOfOneCommitmentYieldOneNode) {
  // Another instance on the same file, as a second process would have.
  IndexDatabase other(dbPath());
  IndexDatabase::CommitmentCreation results[2] = {
      {commitmentNode("node_x", "x"), false},
      {commitmentNode("node_x", "x"), false},
  };
  {
    std::jthread first(
        [&] { results[0] = db().createCommitment(commitmentNode("node_1", "Book the room")); });
    std::jthread second(
        [&] { results[1] = other.createCommitment(commitmentNode("node_2", "book the room")); });
  }
  EXPECT_EQ(rowCount("nodes"), 1);
  EXPECT_NE(results[0].reusedExisting, results[1].reusedExisting);
  EXPECT_EQ(results[0].node, results[1].node);
}

TEST_F(GraphCommitmentsTest, CreateRefusesANodeThatIsNotACommitmentBeforeAnyTransaction) {
  std::vector<std::string> steps;
  IndexDatabase::setFaultInjector(
      [&](std::string_view step, const std::filesystem::path&) { steps.emplace_back(step); });
  const auto error = errorOf<IndexDatabase::ReviewReadError>(
      [&] { db().createCommitment(factNode("node_f", "Budget", std::nullopt)); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "createCommitment was given a node that is not a commitment");
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(rowCount("nodes"), 0);
}

TEST_F(GraphCommitmentsTest, CreateIsAllOrNothingAtEveryStep) {
  db().upsert(personNode("node_p", "Ana"));
  for (const char* step : {"createCommitment", "createCommitmentProvenance", "createCommitmentEdges"}) {
    const auto before = graphRows();
    failAtStep(step);
    EXPECT_THROW(db().createCommitment(commitmentNode("node_c", "Book the room", "Ana"), SegmentID("seg_1")),
                 InjectedFault)
        << step;
    EXPECT_EQ(graphRows(), before) << step;
  }
}

struct PartyCase {
  const char* name;
  std::optional<std::string> owedBy;
  std::vector<std::string> expectedEdges;
};

TEST_F(GraphCommitmentsTest, PartyEdgesLinkANameOnlyToTheOnePersonItDenotes) {
  db().upsert(personNode("node_zoe", "zoe"));
  db().upsert(personNode("node_sam1", "Sam", {"Samuel"}));
  db().upsert(personNode("node_sam2", "sam"));
  db().upsert(personNode("node_kim", "Kim", {"Boss"}));
  db().upsert(personNode("node_lee", "Lee", {"boss", "Chief"}));
  db().upsert(personNode("node_max", "Max", {"Chief "}));
  db().upsert(personNode("node_ray", "Ray", {"Doc", "doc"}));
  db().upsert(personNode("node_ann", "Ann"));
  db().upsert(personNode("node_jo", "Jo", {"Ann"}));

  const PartyCase cases[] = {
      {"label, folded and trimmed", "Zoë ", {"owed_by>node_zoe"}},
      {"a label two people share", "SAM", {}},
      {"an alias of one person", "samuel", {"owed_by>node_sam1"}},
      {"an alias of two people", "boss", {}},
      {"an alias two people share after trimming", "chief", {}},
      {"one person's alias twice", "DOC", {}},
      {"a label beats another's alias", "ann", {"owed_by>node_ann"}},
      {"blank", "   ", {}},
      {"absent", std::nullopt, {}},
      {"nobody", "Tom", {}},
  };
  for (const PartyCase& c : cases) {
    const std::string id = std::string("node_c_") + c.name;
    db().createCommitment(commitmentNode(id, std::string("Task ") + c.name, c.owedBy, "Zoe"));
    std::vector<std::string> expected = c.expectedEdges;
    expected.push_back("owed_to>node_zoe");
    EXPECT_EQ(edgesFrom(id), expected) << c.name;
  }
}

TEST_F(GraphCommitmentsTest, MutateCommitmentRebuildsThePartyEdges) {
  db().upsert(personNode("node_ana", "Ana"));
  db().upsert(personNode("node_bo", "Bo"));
  db().createCommitment(commitmentNode("node_c", "Book the room", "Ana"));
  db().upsert(edgeRecord("edge_keep", "node_c", "node_bo", EdgeType::mentions));
  db().upsert(edgeRecord("edge_in", "node_bo", "node_c", EdgeType::owedBy));
  const auto oldID =
      scalarText("SELECT id FROM edges WHERE json_extract(json,'$.type') = 'owed_by' AND src = 'node_c'");

  const Date edited = kUpdated.adding(500);
  const auto changed = db().mutateCommitment(NodeID("node_c"), [&](Node& node) {
    node.payload.as<Commitment>()->owedBy = "Bo";
    node.updatedAt = edited;
  });
  ASSERT_TRUE(changed);
  EXPECT_EQ(edgesFrom("node_c"), (std::vector<std::string>{"mentions>node_bo", "owed_by>node_bo"}));
  const auto rebuilt = db().allEdgesStrict();
  for (const Edge& edge : rebuilt) {
    if (edge.src == NodeID("node_c") && edge.type == EdgeType::owedBy) {
      EXPECT_NE(edge.id.rawValue(), oldID);
      EXPECT_EQ(edge.createdAt, edited);
      EXPECT_EQ(edge.confidence, Confidence::certain);
    }
  }
  EXPECT_EQ(rowCount("edges WHERE id = 'edge_in'"), 1);

  EXPECT_EQ(db().mutateCommitment(NodeID("node_none"), [](Node&) {}), std::nullopt);

  const auto before = graphRows();
  failAtStep("mutateNode");
  EXPECT_THROW(db().mutateCommitment(NodeID("node_c"), [](Node&) {}), InjectedFault);
  EXPECT_EQ(graphRows(), before);
}

TEST_F(GraphCommitmentsTest, MergeFoldsStateAndMovesCitationsAndEdges) {
  db().upsert(personNode("node_ana", "Ana"));
  Node survivor = commitmentNode("node_s", "Send the deck", "Ana");
  survivor.confidence = Confidence(0.4);
  db().upsert(survivor);
  Node absorbed = commitmentNode("node_a", "send the deck", "Ana");
  absorbed.payload.as<Commitment>()->done = true;
  absorbed.payload.as<Commitment>()->resolvedAt = kDue;
  absorbed.confidence = Confidence(0.9);
  absorbed.createdAt = kCreated.adding(-50);
  absorbed.updatedAt = kUpdated.adding(50);
  db().upsert(absorbed);

  db().insert(citation("p_s1", "node_s", "seg_1"));
  db().insert(citation("p_a1", "node_a", "seg_1"));
  db().insert(citation("p_a2", "node_a", "seg_2"));
  db().upsert(edgeRecord("edge_s", "node_s", "node_ana", EdgeType::owedBy));
  db().upsert(edgeRecord("edge_a", "node_a", "node_ana", EdgeType::owedBy));
  db().upsert(edgeRecord("edge_loop", "node_a", "node_s", EdgeType::about));
  db().upsert(edgeRecord("edge_moved", "node_ana", "node_a", EdgeType::mentions));

  const auto merge = db().mergeCommitments(
      NodeID("node_s"), {NodeID("node_s"), NodeID("node_none"), NodeID("node_a"), NodeID("node_a")});
  EXPECT_EQ(merge, (IndexDatabase::CommitmentMerge{NodeID("node_s"), {NodeID("node_a")}, 1}));

  const auto stored = storedNode("node_s");
  ASSERT_TRUE(stored);
  const Commitment& folded = *stored->payload.as<Commitment>();
  EXPECT_TRUE(folded.done);
  EXPECT_EQ(folded.resolvedAt, kDue);
  EXPECT_EQ(folded.text, "Send the deck");
  EXPECT_EQ(stored->confidence.value(), 0.9);
  EXPECT_EQ(stored->createdAt, absorbed.createdAt);
  EXPECT_EQ(stored->updatedAt, absorbed.updatedAt);
  EXPECT_FALSE(storedNode("node_a"));

  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM (SELECT id FROM provenance ORDER BY id)"), "p_a2,p_s1");
  EXPECT_EQ(scalarText("SELECT json_extract(json,'$.refID') FROM provenance WHERE id = 'p_a2'"), "node_s");
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM (SELECT id FROM edges ORDER BY id)"),
            "edge_moved,edge_s");
  EXPECT_EQ(scalarText("SELECT dst FROM edges WHERE id = 'edge_moved'"), "node_s");
  EXPECT_NO_THROW(db().peopleRead());
}

TEST_F(GraphCommitmentsTest, MergeKeepsTheEarlierResolutionOfTwoDoneCommitments) {
  Node survivor = commitmentNode("node_s", "Pay", std::nullopt);
  survivor.payload.as<Commitment>()->done = true;
  survivor.payload.as<Commitment>()->resolvedAt = kDue;
  db().upsert(survivor);
  Node earlier = commitmentNode("node_a", "Pay", std::nullopt);
  earlier.payload.as<Commitment>()->done = true;
  earlier.payload.as<Commitment>()->resolvedAt = kDue.adding(-2 * 86400);
  db().upsert(earlier);

  db().mergeCommitments(NodeID("node_s"), {NodeID("node_a")});
  EXPECT_EQ(storedNode("node_s")->payload.as<Commitment>()->resolvedAt, kDue.adding(-2 * 86400));
}

TEST_F(GraphCommitmentsTest, MergeFailuresChangeNothing) {
  db().upsert(commitmentNode("node_s", "Pay"));
  db().upsert(commitmentNode("node_a", "Pay"));
  db().insert(citation("p_a", "node_a", "seg_1"));
  db().upsert(factNode("node_f", "Budget", std::nullopt));
  const auto before = graphRows();

  const auto gone = errorOf<IndexDatabase::ReviewReadError>(
      [&] { db().mergeCommitments(NodeID("node_none"), {NodeID("node_a")}); });
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->message(), "the surviving commitment is gone");

  const auto fact = errorOf<IndexDatabase::RowIntegrityError>([&] {
    db().mergeCommitments(NodeID("node_s"), {NodeID("node_a"), NodeID("node_f")});
  });
  ASSERT_TRUE(fact);
  EXPECT_EQ(*fact, IndexDatabase::RowIntegrityError::wrongKind("nodes", "node_f", "commitment"));
  EXPECT_EQ(graphRows(), before);

  failAtStep("mergeCommitments");
  EXPECT_THROW(db().mergeCommitments(NodeID("node_s"), {NodeID("node_a")}), InjectedFault);
  EXPECT_EQ(graphRows(), before);
}

}  // namespace
}  // namespace tessary::testing
