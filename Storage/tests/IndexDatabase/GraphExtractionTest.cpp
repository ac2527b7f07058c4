// Applying an extraction plan: all of it or none of it, and only while the
// transcript it was computed from is current.
#include <gtest/gtest.h>

#include <functional>

#include "GraphTestSupport.h"

namespace tessary::testing {
namespace {

class GraphExtractionTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    db().upsert(makeDocument("doc_1"));
    db().upsert(personNode("node_a", "Ana"));
    db().upsert(personNode("node_b", "Bo"));
    db().upsert(factNode("node_f", "Budget is fixed", "Ana"));
    db().upsert(edgeRecord("edge_ab", "node_a", "node_b", EdgeType::mentions));
    db().upsert(edgeRecord("edge_fa", "node_f", "node_a", EdgeType::about));
    db().insert(citation("p_a", "node_a", "seg_1"));
    db().insert(citation("p_f1", "node_f", "seg_1"));
    db().insert(citation("p_f2", "node_f", "seg_2"));
  }

  // A plan that touches every list.
  static ExtractionPlan fullPlan() {
    ExtractionPlan plan;
    plan.nodeIDsToDelete = {NodeID("node_a")};
    plan.provenanceRefIDsToDelete = {"node_f"};
    plan.provenanceRowIDsToDelete = {"p_a"};
    plan.nodesToUpsert = {personNode("node_c", "Cy")};
    plan.edgesToUpsert = {edgeRecord("edge_cb", "node_c", "node_b", EdgeType::mentions)};
    plan.provenanceToInsert = {citation("p_c", "node_c", "seg_1")};
    return plan;
  }
};

TEST_F(GraphExtractionTest, RefusesAStaleSnapshotWithItsSentenceAndWritesNothing) {
  const SourceSnapshot current = db().snapshot(DocumentID("doc_1"));
  const auto before = graphRows();

  execute("UPDATE documents SET transcript_revision = transcript_revision + 1 WHERE id = 'doc_1'");
  EXPECT_EQ(errorOf<IndexDatabase::StaleWrite>([&] { db().applyExtraction(fullPlan(), current); }),
            IndexDatabase::StaleWrite::transcriptChanged(
                "The transcript changed while this was running, so the result wasn't saved."));
  EXPECT_EQ(graphRows(), before);

  const SourceSnapshot changed = db().snapshot(DocumentID("doc_1"));
  execute("UPDATE documents SET deleting = 1 WHERE id = 'doc_1'");
  EXPECT_EQ(errorOf<IndexDatabase::StaleWrite>([&] { db().applyExtraction(ExtractionPlan(), changed); }),
            IndexDatabase::StaleWrite::documentUnavailable("That recording is being deleted."));
  execute("DELETE FROM documents WHERE id = 'doc_1'");
  EXPECT_EQ(
      errorOf<IndexDatabase::StaleWrite>([&] { db().applyExtraction(fullPlan(), changed); }),
      IndexDatabase::StaleWrite::documentUnavailable("That recording was deleted while this was running."));
  EXPECT_EQ(graphRows(), before);

  // Without a snapshot nothing is checked.
  db().applyExtraction(fullPlan());
  EXPECT_TRUE(storedNode("node_c"));
}

TEST_F(GraphExtractionTest, ANewGenerationWithTheSameTranscriptPasses) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  db().upsert(makeDocument("doc_1", "Renamed"));
  ASSERT_NE(db().currentGeneration(DocumentID("doc_1")), snapshot.generation);
  db().applyExtraction(fullPlan(), snapshot);
  EXPECT_TRUE(storedNode("node_c"));
}

TEST_F(GraphExtractionTest, FailAfterDeletesRollsTheDeletionsBack) {
  const auto before = graphRows();
  EXPECT_EQ(errorOf<IndexDatabase::ExtractionError>(
                [&] { db().applyExtraction(fullPlan(), db().snapshot(DocumentID("doc_1")), true); }),
            IndexDatabase::ExtractionError::testFailpoint());
  EXPECT_EQ(graphRows(), before);
}

TEST_F(GraphExtractionTest, AFailingStatementRollsTheWholePlanBack) {
  ExtractionPlan plan = fullPlan();
  // One id for two citations: the plain insert of the second fails on the key.
  plan.provenanceToInsert.push_back(citation("p_x", "node_c", "seg_5"));
  plan.provenanceToInsert.push_back(citation("p_x", "node_b", "seg_6"));
  const auto before = graphRows();
  EXPECT_THROW(db().applyExtraction(plan), sqlite::Error);
  EXPECT_EQ(graphRows(), before);
}

TEST_F(GraphExtractionTest, DeletesFirstThenWritesEachList) {
  ExtractionPlan plan = fullPlan();
  // Deleted and written again: stored with the new JSON, its old edges stay gone.
  plan.nodeIDsToDelete.push_back(NodeID("node_b"));
  plan.nodesToUpsert.push_back(personNode("node_b", "Bo", {"Bobby"}));
  // Another kind under a stored id.
  plan.nodesToUpsert.push_back(commitmentNode("node_f", "Fix the budget"));
  // An edge deleted with its node is written again; one to a node that does not exist is written too.
  plan.edgesToUpsert.push_back(edgeRecord("edge_fa", "node_b", "node_f", EdgeType::about));
  plan.edgesToUpsert.push_back(edgeRecord("edge_ghost", "node_c", "node_ghost", EdgeType::mentions));
  // Cited twice in one segment: only the first is stored.
  plan.provenanceToInsert.push_back(citation("p_c2", "node_c", "seg_1"));
  plan.provenanceToInsert.push_back(citation("p_b", "node_b", "seg_2"));

  db().applyExtraction(plan, db().snapshot(DocumentID("doc_1")));

  EXPECT_FALSE(storedNode("node_a"));
  EXPECT_EQ(personOf(*storedNode("node_b")).aliases, std::vector<std::string>{"Bobby"});
  EXPECT_EQ(scalarText("SELECT type FROM nodes WHERE id = 'node_f'"), "commitment");
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM (SELECT id FROM edges ORDER BY id)"),
            "edge_cb,edge_fa,edge_ghost");
  EXPECT_EQ(scalarText("SELECT src || '>' || dst FROM edges WHERE id = 'edge_fa'"), "node_b>node_f");
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM (SELECT id FROM provenance ORDER BY id)"), "p_b,p_c");

  // Every row still agrees with its JSON.
  const IndexDatabase::PeopleRead graph = db().peopleRead();
  EXPECT_EQ(graph.edges.size(), 3u);
  EXPECT_EQ(graph.nodes.size(), 3u);
}

TEST_F(GraphExtractionTest, AnUpsertedEdgeKeepsItsColumnsInStepWithItsJSON) {
  ExtractionPlan plan;
  plan.edgesToUpsert = {edgeRecord("edge_ab", "node_b", "node_a", EdgeType::about)};
  db().applyExtraction(plan, db().snapshot(DocumentID("doc_1")));
  EXPECT_EQ(scalarText("SELECT src || '>' || dst FROM edges WHERE id = 'edge_ab'"), "node_b>node_a");
  // The merge that re-points edges reads them strictly.
  db().mergePeople(NodeID("node_b"), {NodeID("node_a")});
  EXPECT_EQ(rowCount("edges WHERE id = 'edge_ab'"), 0);  // became a loop
}

TEST_F(GraphExtractionTest, DeletingANodeKeepsItsCitationsUnlessAskedAndCallsNoHook) {
  std::vector<std::string> steps;
  IndexDatabase::setFaultInjector(
      [&](std::string_view step, const std::filesystem::path&) { steps.emplace_back(step); });
  ExtractionPlan plan;
  plan.nodeIDsToDelete = {NodeID("node_a")};
  db().applyExtraction(plan, db().snapshot(DocumentID("doc_1")));
  EXPECT_EQ(rowCount("edges"), 0);
  EXPECT_EQ(rowCount("provenance WHERE id = 'p_a'"), 1);
  EXPECT_TRUE(steps.empty());
}

TEST_F(GraphExtractionTest, EveryGraphWriteRaisesTheRevisionAndAStaleOneRefusesThePlan) {
  // Each kind of write to each graph table, by the operations and by plain SQL.
  const std::vector<std::function<void()>> writes = {
      [&] { db().upsert(personNode("node_d", "Di")); },
      [&] { db().mutateNode(NodeID("node_a"), [](Node& node) { node.label = "Anna"; }); },
      [&] { db().upsert(edgeRecord("edge_x", "node_a", "node_b", EdgeType::mentions)); },
      [&] { db().insert(citation("p_x", "node_b", "seg_3")); },
      [&] { db().mergePeople(NodeID("node_a"), {NodeID("node_b")}); },
      [&] { execute("DELETE FROM provenance WHERE id = 'p_f2'"); },
      [&] { execute("DELETE FROM edges"); },
      [&] { execute("DELETE FROM nodes WHERE id = 'node_f'"); },
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::int64_t before = db().graphRevision();
    const auto rows = graphRows();
    writes[i]();
    EXPECT_GT(db().graphRevision(), before) << "write " << i;
    EXPECT_EQ(errorOf<IndexDatabase::ExtractionError>(
                  [&] { db().applyExtraction(fullPlan(), db().snapshot(DocumentID("doc_1")), before); }),
              IndexDatabase::ExtractionError::graphChanged())
        << "write " << i;
    EXPECT_NE(graphRows(), rows) << "write " << i;
  }

  // Reads and writes elsewhere leave it alone; the current one lets the plan through.
  const std::int64_t current = db().graphRevision();
  db().upsert(makeDocument("doc_2"));
  db().allNodes();
  EXPECT_EQ(db().graphRevision(), current);
  db().applyExtraction(fullPlan(), db().snapshot(DocumentID("doc_1")), current);
  EXPECT_TRUE(storedNode("node_c"));
  EXPECT_GT(db().graphRevision(), current);
}

TEST_F(GraphExtractionTest, TheRevisionSurvivesReopeningAndAStaleOneWritesNothing) {
  const std::int64_t revision = db().graphRevision();
  EXPECT_GT(revision, 0);  // the fixture's rows
  EXPECT_EQ(IndexDatabase(dbPath()).graphRevision(), revision);
  db().upsert(personNode("node_d", "Di"));
  const auto rows = graphRows();
  EXPECT_THROW(db().applyExtraction(fullPlan(), std::nullopt, revision), IndexDatabase::ExtractionError);
  EXPECT_EQ(graphRows(), rows);
}

}  // namespace
}  // namespace tessary::testing
