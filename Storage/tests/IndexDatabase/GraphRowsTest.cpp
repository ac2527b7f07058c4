// The plain graph row operations: the copy columns follow the JSON on every
// upsert, the tolerant reads skip what the strict ones fail on, and the
// hooks fail an operation before it writes.
#include <gtest/gtest.h>

#include "GraphTestSupport.h"

namespace tessary::testing {
namespace {

using GraphRowsTest = GraphTest;

TEST_F(GraphRowsTest, UpsertsKeepTheCopyColumnsInStepWithTheJSON) {
  db().upsert(factNode("node_1", "Budget is fixed", "Ana"));
  db().upsert(commitmentNode("node_1", "Send the deck"));
  db().upsert(personNode("node_a", "Ana"));
  db().upsert(personNode("node_b", "Bo"));
  db().upsert(edgeRecord("edge_1", "node_1", "node_a", EdgeType::mentions));
  db().upsert(edgeRecord("edge_1", "node_b", "node_1", EdgeType::about));
  db().insert(citation("p1", "node_1", "seg_1"));
  db().insert(citation("p1", "node_1", "seg_2"));

  EXPECT_EQ(rowCount("nodes WHERE id = 'node_1'"), 1);
  EXPECT_EQ(scalarText("SELECT type FROM nodes WHERE id = 'node_1'"), "commitment");
  EXPECT_EQ(scalarText("SELECT src || '>' || dst FROM edges WHERE id = 'edge_1'"), "node_b>node_1");
  EXPECT_EQ(scalarText("SELECT segment_id FROM provenance WHERE id = 'p1'"), "seg_2");

  // The strict readers agree with every row.
  const IndexDatabase::PeopleRead graph = db().peopleRead();
  ASSERT_EQ(graph.edges.size(), 1u);
  EXPECT_EQ(graph.edges[0].src, NodeID("node_b"));
  ASSERT_EQ(graph.provenance.size(), 1u);
  EXPECT_EQ(graph.provenance[0].segmentID, SegmentID("seg_2"));
}

TEST_F(GraphRowsTest, MutateNodeEditsInPlaceOrChangesNothing) {
  db().upsert(factNode("node_1", "Budget is fixed", "Ana"));

  bool called = false;
  EXPECT_EQ(db().mutateNode(NodeID("node_missing"), [&](Node&) { called = true; }), std::nullopt);
  EXPECT_FALSE(called);

  const auto before = graphRows();
  EXPECT_THROW(db().mutateNode(NodeID("node_1"),
                               [](Node& node) {
                                 node.label = "changed";
                                 throw InjectedFault("editor");
                               }),
               InjectedFault);
  EXPECT_EQ(graphRows(), before);

  // The editor may change the kind; the type column follows.
  const auto changed = db().mutateNode(
      NodeID("node_1"), [](Node& node) { node.payload = Commitment{.text = "Fix the budget"}; });
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->payload.is<Commitment>());
  EXPECT_EQ(scalarText("SELECT type FROM nodes WHERE id = 'node_1'"), "commitment");
  EXPECT_EQ(storedNode("node_1"), changed);
}

TEST_F(GraphRowsTest, TolerantReadsSkipWhatStrictReadsFailOn) {
  db().upsert(personNode("node_a", "Ana"));
  db().upsert(edgeRecord("edge_1", "node_a", "node_a", EdgeType::mentions));
  db().insert(citation("p1", "node_a", "seg_1"));
  execute("INSERT INTO nodes(id, type, json) VALUES('node_bad', 'person', '{not json')");
  execute("INSERT INTO edges(id, src, dst, json) VALUES('edge_bad', 'a', 'b', '{}')");
  execute("INSERT INTO provenance(id, segment_id, json) VALUES('p_bad', 's', '[]')");

  ASSERT_EQ(db().allNodes().size(), 1u);
  EXPECT_EQ(db().allNodes()[0].label, "Ana");
  EXPECT_EQ(db().allEdges().size(), 1u);
  EXPECT_THROW(db().allNodesStrict(), json::DecodingError);
  EXPECT_THROW(db().allEdgesStrict(), json::DecodingError);
  EXPECT_THROW(db().allProvenance(), json::DecodingError);
  EXPECT_EQ(db().node(NodeID("node_bad")), std::nullopt);
}

TEST_F(GraphRowsTest, NodeReadsTrustTheJSONOverTheIDColumn) {
  // A row filed under another id: the plain reads return what the JSON says.
  execute("INSERT INTO nodes(id, type, json) VALUES('node_col', 'fact', ?)",
          IndexDatabase::encodeJSONString(factNode("node_json", "Budget", std::nullopt)));
  const auto node = db().node(NodeID("node_col"));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->id, NodeID("node_json"));
  EXPECT_EQ(db().allNodesStrict().size(), 1u);
}

TEST_F(GraphRowsTest, InsertProvenanceIfAbsentCitesARecordOncePerSegment) {
  EXPECT_TRUE(db().insertProvenanceIfAbsent(citation("p1", "node_a", "seg_1")));
  Provenance spanned = citation("p2", "node_a", "seg_1", Provenance::RefKind::edge);
  spanned.spanStart = 3;
  EXPECT_FALSE(db().insertProvenanceIfAbsent(spanned));
  EXPECT_THROW(db().insertProvenanceIfAbsent(citation("p1", "node_a", "seg_2")), sqlite::Error);
  EXPECT_EQ(rowCount("provenance"), 1);
  EXPECT_EQ(db().allProvenance(), std::vector<Provenance>{citation("p1", "node_a", "seg_1")});
}

TEST_F(GraphRowsTest, HookedOperationsFailBeforeReadingOrWriting) {
  db().upsert(factNode("node_1", "Budget is fixed", "Ana"));
  const auto before = graphRows();

  failAtStep("mutateNode");
  bool called = false;
  EXPECT_THROW(db().mutateNode(NodeID("node_1"), [&](Node&) { called = true; }), InjectedFault);
  EXPECT_FALSE(called);
  EXPECT_EQ(graphRows(), before);

  for (const char* step : {"nodesRead", "edgesRead", "allProvenance"}) {
    failAtStep(step);
    EXPECT_THROW(
        {
          db().allNodesStrict();
          db().allEdgesStrict();
          db().allProvenance();
        },
        InjectedFault)
        << step;
  }
}

}  // namespace
}  // namespace tessary::testing
