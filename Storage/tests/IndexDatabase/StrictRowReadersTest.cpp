#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using RowIntegrityError = IndexDatabase::RowIntegrityError;

enum class Reader { node, edge, provenance };

struct RowCase {
  const char* name;
  Reader reader;
  // Columns of the row, by name; a missing entry is a column absent from the result.
  std::vector<std::pair<std::string, std::optional<std::string>>> columns;
  // The expected failure, or none for a row that reads.
  std::optional<RowIntegrityError> error;
  bool decodingError = false;
};

const std::string kCommitmentJSON =
    IndexDatabase::encodeJSONString(IndexDatabaseTest::makeCommitmentNode("node_1"));
const std::string kEdgeJSON =
    IndexDatabase::encodeJSONString(Edge{.id = EdgeID("edge_1"),
                                         .src = NodeID("node_a"),
                                         .dst = NodeID("node_b"),
                                         .type = EdgeType::about,
                                         .confidence = Confidence(0.5),
                                         .createdAt = Date::fromReferenceSeconds(1)});
const std::string kNodeCitation =
    IndexDatabase::encodeJSONString(IndexDatabaseTest::makeProvenance("prov_1", "node_1", "seg_1"));
const std::string kEdgeCitation = IndexDatabase::encodeJSONString(
    IndexDatabaseTest::makeProvenance("prov_1", "edge_1", "seg_1", Provenance::RefKind::edge));

class StrictRowReadersTest : public IndexDatabaseTest, public ::testing::WithParamInterface<RowCase> {
 protected:
  // Runs the reader over a one-row SELECT of literal values.
  void readRow(const RowCase& c) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < c.columns.size(); ++i) sql += (i ? ", ? AS " : "? AS ") + c.columns[i].first;
    sqlite::Statement statement = raw().prepare(sql);
    for (std::size_t i = 0; i < c.columns.size(); ++i)
      statement.bind(static_cast<int>(i + 1), c.columns[i].second);
    ASSERT_TRUE(statement.step());
    switch (c.reader) {
      case Reader::node:
        IndexDatabase::decodeNodeRow(statement.row(), "nodes");
        break;
      case Reader::edge:
        IndexDatabase::decodeEdgeRow(statement.row());
        break;
      case Reader::provenance:
        IndexDatabase::decodeNodeProvenanceRow(statement.row());
        break;
    }
  }
};

TEST_P(StrictRowReadersTest, ReportsTheFirstProblemOfTheRow) {
  const RowCase& c = GetParam();
  try {
    readRow(c);
    EXPECT_FALSE(c.error || c.decodingError) << "the row should have been refused";
  } catch (const RowIntegrityError& error) {
    ASSERT_TRUE(c.error) << error.what();
    EXPECT_EQ(error, *c.error) << error.what();
  } catch (const json::DecodingError& error) {
    EXPECT_TRUE(c.decodingError) << error.what();
  }
}

using S = std::optional<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Rows, StrictRowReadersTest,
    ::testing::Values(RowCase{"NodeReads",
                              Reader::node,
                              {{"id", "node_1"}, {"type", "commitment"}, {"json", kCommitmentJSON}},
                              std::nullopt},
                      RowCase{"NodeTypeDisagrees",
                              Reader::node,
                              {{"id", "node_1"}, {"type", "person"}, {"json", kCommitmentJSON}},
                              RowIntegrityError::columnMismatch("nodes", "type", "person", "commitment")},
                      RowCase{"NodeIdComparedBeforeTypeIsRead",
                              Reader::node,
                              {{"id", "node_9"}, {"type", S()}, {"json", kCommitmentJSON}},
                              RowIntegrityError::columnMismatch("nodes", "id", "node_9", "node_1")},
                      RowCase{"NodeTypeMissing",
                              Reader::node,
                              {{"id", "node_1"}, {"json", kCommitmentJSON}},
                              RowIntegrityError::missingColumn("nodes", "type", "node_1")},
                      RowCase{"NodeIdMissing",
                              Reader::node,
                              {{"type", "commitment"}, {"json", kCommitmentJSON}},
                              RowIntegrityError::missingColumn("nodes", "id", "?")},
                      RowCase{"NodeJSONNotARecord",
                              Reader::node,
                              {{"id", "node_1"}, {"type", "fact"}, {"json", "{\"id\":1}"}},
                              std::nullopt,
                              true},
                      RowCase{"EdgeReads",
                              Reader::edge,
                              {{"id", "edge_1"}, {"src", "node_a"}, {"dst", "node_b"}, {"json", kEdgeJSON}},
                              std::nullopt},
                      RowCase{"EdgeMissingJSONReportedBeforeSrc",
                              Reader::edge,
                              {{"id", "edge_1"}, {"src", S()}, {"dst", "node_b"}, {"json", S()}},
                              RowIntegrityError::missingColumn("edges", "json", "edge_1")},
                      RowCase{"EdgeSwappedEnds",
                              Reader::edge,
                              {{"id", "edge_1"}, {"src", "node_b"}, {"dst", "node_a"}, {"json", kEdgeJSON}},
                              RowIntegrityError::columnMismatch("edges", "src", "node_b", "node_a")},
                      RowCase{"ProvenanceReads",
                              Reader::provenance,
                              {{"id", "prov_1"}, {"segment_id", "seg_1"}, {"json", kNodeCitation}},
                              std::nullopt},
                      RowCase{"ProvenanceNullID",
                              Reader::provenance,
                              {{"id", S()}, {"segment_id", "seg_1"}, {"json", kNodeCitation}},
                              RowIntegrityError::missingColumn("provenance", "id", "?")},
                      RowCase{
                          "ProvenanceSegmentDisagrees",
                          Reader::provenance,
                          {{"id", "prov_1"}, {"segment_id", "seg_2"}, {"json", kNodeCitation}},
                          RowIntegrityError::columnMismatch("provenance", "segment_id", "seg_2", "seg_1")},
                      RowCase{"ProvenanceCitingAnEdge",
                              Reader::provenance,
                              {{"id", "prov_1"}, {"segment_id", "seg_1"}, {"json", kEdgeCitation}},
                              RowIntegrityError::wrongKind("provenance", "prov_1", "node")},
                      RowCase{"ProvenanceNotJSON",
                              Reader::provenance,
                              {{"id", "prov_1"}, {"segment_id", "seg_1"}, {"json", "nope"}},
                              std::nullopt,
                              true}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(StrictRowReaderValuesTest, ReturnsTheDecodedRecord) {
  TemporaryFolder folder;
  auto db = sqlite::Connection::open((folder.path() / "x.sqlite").string());
  sqlite::Statement statement = db.prepare("SELECT ? AS id, ? AS type, ? AS json");
  statement.bindAll("node_1", "commitment", kCommitmentJSON);
  ASSERT_TRUE(statement.step());
  EXPECT_EQ(IndexDatabase::decodeNodeRow(statement.row()), IndexDatabaseTest::makeCommitmentNode("node_1"));
}

TEST(ExtractionPlanTest, EmptyUntilAnyListHoldsAnElement) {
  EXPECT_TRUE(ExtractionPlan().isEmpty());
  const std::vector<std::function<void(ExtractionPlan&)>> additions = {
      [](ExtractionPlan& p) { p.nodesToUpsert.push_back(IndexDatabaseTest::makePersonNode("node_1")); },
      [](ExtractionPlan& p) {
        p.edgesToUpsert.push_back(
            Edge{EdgeID("e"), NodeID("a"), NodeID("b"), EdgeType::about, Confidence::zero, {}});
      },
      [](ExtractionPlan& p) {
        p.provenanceToInsert.push_back(IndexDatabaseTest::makeProvenance("p", "n", "s"));
      },
      [](ExtractionPlan& p) { p.nodeIDsToDelete.push_back(NodeID("node_1")); },
      [](ExtractionPlan& p) { p.provenanceRefIDsToDelete.push_back("node_1"); },
      [](ExtractionPlan& p) { p.provenanceRowIDsToDelete.push_back("prov_1"); },
  };
  for (const auto& add : additions) {
    ExtractionPlan plan;
    add(plan);
    EXPECT_FALSE(plan.isEmpty());
  }
}

}  // namespace
}  // namespace tessary::testing
