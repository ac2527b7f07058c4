// Merging people: names, details, citations and edges move onto the
// survivor, references that meant a merged person are rewritten, and any
// failure leaves the graph as it was.
#include <gtest/gtest.h>

#include "GraphTestSupport.h"

namespace tessary::testing {
namespace {

using PersonError = IndexDatabase::PersonError;

class GraphMergePeopleTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    db().upsert(personNode("node_r", "Robert Smith", {}, "Acme", std::nullopt));
    Node bob = personNode("node_b", "Bob", {"Bobby", "bob"}, "Other", "CTO");
    bob.status = NodeStatus::confirmed;
    bob.confidence = Confidence(0.8);
    bob.createdAt = kCreated.adding(-100);
    bob.updatedAt = kUpdated.adding(100);
    db().upsert(bob);
    db().upsert(personNode("node_al", "Alice"));
    db().upsert(personNode("node_x", "Roberta", {"bobby"}));
  }
};

TEST_F(GraphMergePeopleTest, MergingBobIntoRobertSmith) {
  db().upsert(commitmentNode("node_c1", "Send the deck", "Bob", "Alice"));
  db().upsert(commitmentNode("node_c2", "Book the room", "Bob and Alice"));
  db().upsert(commitmentNode("node_c3", "Pay the invoice", "Robert Smith"));
  db().upsert(commitmentNode("node_c4", "Call back", "  "));
  db().upsert(commitmentNode("node_c5", "Write notes", "Bobby", "BOB"));
  db().upsert(commitmentNode("node_c6", "Plan the trip"));
  db().upsert(factNode("node_f1", "Prefers mornings", "Bob"));
  db().upsert(factNode("node_f2", "Likes tea", "Alice"));

  db().insert(citation("p_r1", "node_r", "seg_1"));
  db().insert(citation("p_b1", "node_b", "seg_1"));
  db().insert(citation("p_b2", "node_b", "seg_2"));
  db().insert(citation("p_b3", "node_b", "seg_2"));

  db().upsert(edgeRecord("e_loop", "node_b", "node_r", EdgeType::mentions));
  db().upsert(edgeRecord("e_have", "node_c6", "node_r", EdgeType::owedBy));
  db().upsert(edgeRecord("e_dup", "node_c6", "node_b", EdgeType::owedBy));
  db().upsert(edgeRecord("e_to", "node_c6", "node_b", EdgeType::owedTo));
  db().upsert(edgeRecord("e_att", "node_b", "node_al", EdgeType::attended));

  const auto merge = db().mergePeople(NodeID("node_r"), {NodeID("node_b")});
  EXPECT_EQ(merge, (IndexDatabase::PersonMerge{NodeID("node_r"), {NodeID("node_b")}, 1, 2, 2 + 1}));

  // The survivor: the absorbed names as aliases, missing details, the stronger state.
  const auto survivor = storedNode("node_r");
  ASSERT_TRUE(survivor);
  EXPECT_EQ(survivor->label, "Robert Smith");
  EXPECT_EQ(personOf(*survivor), (Person{{"Bob", "Bobby"}, "Acme", "CTO"}));
  EXPECT_EQ(survivor->status, NodeStatus::confirmed);
  EXPECT_EQ(survivor->confidence.value(), 0.8);
  EXPECT_EQ(survivor->createdAt, kCreated.adding(-100));
  EXPECT_EQ(survivor->updatedAt, kUpdated.adding(100));
  EXPECT_FALSE(storedNode("node_b"));

  // References: rewritten only where the name now means the survivor alone.
  const auto owedBy = [&](const char* id) { return storedNode(id)->payload.as<Commitment>()->owedBy; };
  EXPECT_EQ(owedBy("node_c1"), "Robert Smith");
  EXPECT_EQ(owedBy("node_c2"), "Bob and Alice");
  EXPECT_EQ(owedBy("node_c4"), "  ");
  EXPECT_EQ(owedBy("node_c5"), "Bobby");  // Roberta answers to it too
  EXPECT_EQ(storedNode("node_c5")->payload.as<Commitment>()->owedTo, "Robert Smith");
  EXPECT_EQ(storedNode("node_f1")->payload.as<Fact>()->subject, "Robert Smith");
  EXPECT_EQ(storedNode("node_c1")->updatedAt, kUpdated);
  EXPECT_EQ(edgesFrom("node_c1"), (std::vector<std::string>{"owed_by>node_r", "owed_to>node_al"}));
  EXPECT_EQ(edgesFrom("node_c5"), std::vector<std::string>{"owed_to>node_r"});

  // Citations: one per segment, the survivor's own first.
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM (SELECT id FROM provenance ORDER BY id)"), "p_b2,p_r1");
  EXPECT_EQ(scalarText("SELECT json_extract(json,'$.refID') FROM provenance WHERE id = 'p_b2'"), "node_r");

  // Edges: the loop and the duplicate are gone, the rest point at the survivor.
  EXPECT_EQ(rowCount("edges WHERE id IN ('e_loop', 'e_dup')"), 0);
  EXPECT_EQ(edgesFrom("node_c6"), (std::vector<std::string>{"owed_by>node_r", "owed_to>node_r"}));
  EXPECT_EQ(edgesFrom("node_r"), std::vector<std::string>{"attended>node_al"});
  EXPECT_NO_THROW(db().peopleRead());
}

TEST_F(GraphMergePeopleTest, AbsorbingNothingRewritesTheSurvivorUnchanged) {
  const auto before = graphRows();
  for (const std::vector<NodeID>& absorbing :
       {std::vector<NodeID>{}, std::vector<NodeID>{NodeID("node_r")}}) {
    EXPECT_EQ(db().mergePeople(NodeID("node_r"), absorbing),
              (IndexDatabase::PersonMerge{NodeID("node_r"), {}}));
    EXPECT_EQ(graphRows(), before);
  }
}

TEST_F(GraphMergePeopleTest, AnIDListedTwiceIsAbsorbedOnce) {
  db().insert(citation("p_b", "node_b", "seg_1"));
  const auto merge =
      db().mergePeople(NodeID("node_r"), {NodeID("node_b"), NodeID("node_r"), NodeID("node_b")});
  EXPECT_EQ(merge, (IndexDatabase::PersonMerge{NodeID("node_r"), {NodeID("node_b")}, 1, 0, 0}));
  EXPECT_FALSE(storedNode("node_b"));
}

TEST_F(GraphMergePeopleTest, EveryFailureLeavesTheGraphAsItWas) {
  db().upsert(commitmentNode("node_c", "Pay", "Bob"));
  db().insert(citation("p_b", "node_b", "seg_1"));
  db().upsert(edgeRecord("e_1", "node_b", "node_al", EdgeType::mentions));
  const auto before = graphRows();

  struct Case {
    const char* name;
    std::string survivor;
    std::vector<NodeID> absorbing;
    PersonError expected;
  };
  const Case cases[] = {
      {"a commitment after a person",
       "node_r",
       {NodeID("node_b"), NodeID("node_c")},
       PersonError::notAPerson("node_c")},
      {"an id without a node",
       "node_r",
       {NodeID("node_b"), NodeID("node_no")},
       PersonError::missing("node_no")},
      {"no survivor", "node_no", {NodeID("node_b")}, PersonError::missing("node_no")},
      {"a commitment as survivor", "node_c", {NodeID("node_b")}, PersonError::notAPerson("node_c")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf<PersonError>([&] { db().mergePeople(NodeID(c.survivor), c.absorbing); }), c.expected)
        << c.name;
    EXPECT_EQ(graphRows(), before) << c.name;
  }

  failAtStep("mergePeople");
  EXPECT_THROW(db().mergePeople(NodeID("node_r"), {NodeID("node_b")}), InjectedFault);
  EXPECT_EQ(graphRows(), before);
  IndexDatabase::clearFaultInjector();

  db().insert(citation("p_edge", "node_b", "seg_2", Provenance::RefKind::edge));
  const auto withEdgeCitation = graphRows();
  EXPECT_EQ(errorOf<IndexDatabase::RowIntegrityError>(
                [&] { db().mergePeople(NodeID("node_r"), {NodeID("node_b")}); }),
            IndexDatabase::RowIntegrityError::wrongKind("provenance", "p_edge", "node"));
  EXPECT_EQ(graphRows(), withEdgeCitation);
}

}  // namespace
}  // namespace tessary::testing
