#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ExportTest : public IndexDatabaseTest {
 protected:
  ExportTest() {
    db().upsert(makeDocument("doc_b", "B", 100));
    db().upsert(makeDocument("doc_a", "A", 100));
    db().upsert(makeDocument("doc_new", "New", 900));
    db().insert({makeSegment("seg_b1", "doc_b", 1, "b one"), makeSegment("seg_b0", "doc_b", 0, "b zero"),
                 makeSegment("seg_n0", "doc_new", 0, "new")});
    db().upsert(makeOutput("out_b2", "doc_b", OutputKind::create("memo"), 20));
    db().upsert(makeOutput("out_b1", "doc_b", OutputKind::create("memo"), 10));
    putNode(makePersonNode("node_2"));
    putNode(makeCommitmentNode("node_1"));
    putEdge("edge_1", "node_1", "node_2");
    putProvenance(makeProvenance("prov_1", "node_1", "seg_b0"));
    execute("INSERT INTO chat_threads(id, title, created_at, updated_at) VALUES('t1', 'First', 5, 6)");
    execute(
        "INSERT INTO chat_messages(id, thread_id, role, text, citations_json, created_at, status, degraded, "
        "scope_json, failure_reason) VALUES('m2', 't1', 'assistant', 'answer', '[1]', 8, 'weird', 2, "
        "'{\"includesDictations\": true}', 'slow')");
    execute(
        "INSERT INTO chat_messages(id, thread_id, role, text, created_at) VALUES('m1', 't1', 'user', "
        "'question', 7)");
  }

  static std::vector<std::string> documentIDs(const IndexDatabase::ExportContent& content) {
    std::vector<std::string> ids;
    for (const Document& d : content.documents) ids.push_back(d.id.rawValue());
    return ids;
  }
};

TEST_F(ExportTest, EverythingInItsOrder) {
  const auto content = db().exportContent(true, true, true);
  EXPECT_THAT(documentIDs(content), ElementsAre("doc_new", "doc_a", "doc_b"));
  ASSERT_EQ(content.segments.size(), 2u);
  ASSERT_EQ(content.segments.at("doc_b").size(), 2u);
  EXPECT_EQ(content.segments.at("doc_b")[0].id, SegmentID("seg_b0"));
  ASSERT_EQ(content.outputs.at("doc_b").size(), 2u);
  EXPECT_EQ(content.outputs.at("doc_b")[0].id, OutputID("out_b1"));
  EXPECT_THAT(content.threads, ElementsAre(ChatThreadRecord{"t1", "First", Date::fromUnixSeconds(5),
                                                            Date::fromUnixSeconds(6)}));
  const auto& messages = content.messages.at("t1");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], (ChatRecord{.id = "m1",
                                     .threadID = "t1",
                                     .role = "user",
                                     .text = "question",
                                     .createdAt = Date::fromUnixSeconds(7),
                                     .status = ChatMessageStatus::complete,
                                     .scope = ChatSourceScope::defaultScope()}));
  EXPECT_EQ(messages[1].status, ChatMessageStatus::failed);
  EXPECT_TRUE(messages[1].degraded);
  EXPECT_EQ(messages[1].scope, ChatSourceScope::withDictations());
  EXPECT_EQ(messages[1].citationsJSON, "[1]");
  EXPECT_EQ(messages[1].failureReason, "slow");
  ASSERT_EQ(content.nodes.size(), 2u);
  EXPECT_EQ(content.nodes[0].id, NodeID("node_1"));
  EXPECT_EQ(content.edges.size(), 1u);
  EXPECT_THAT(content.provenance, ElementsAre(makeProvenance("prov_1", "node_1", "seg_b0")));
}

TEST_F(ExportTest, FlagsLimitWhatIsRead) {
  const auto content = db().exportContent(false, false, false);
  EXPECT_EQ(content.documents.size(), 3u);
  IndexDatabase::ExportContent onlyDocuments;
  onlyDocuments.documents = content.documents;
  EXPECT_EQ(content, onlyDocuments);
}

TEST_F(ExportTest, OneDocumentLimitsDocumentsButNotMemory) {
  const auto content = db().exportContent(true, true, true, "doc_b");
  EXPECT_THAT(documentIDs(content), ElementsAre("doc_b"));
  EXPECT_EQ(content.segments.size(), 1u);
  EXPECT_EQ(content.outputs.size(), 1u);
  EXPECT_EQ(content.threads.size(), 1u);
  EXPECT_EQ(content.nodes.size(), 2u);
  EXPECT_THAT(documentIDs(db().exportContent(true, true, false, "doc_none")), IsEmpty());
}

TEST_F(ExportTest, RowsAreGroupedByTheirColumnNotTheirJSON) {
  execute("UPDATE segments SET document_id = NULL WHERE id = 'seg_n0'");
  execute("UPDATE segments SET document_id = 'doc_a' WHERE id = 'seg_b1'");
  const auto content = db().exportContent(true, false, false);
  ASSERT_EQ(content.segments.count(""), 1u);
  EXPECT_EQ(content.segments.at("")[0].id, SegmentID("seg_n0"));
  EXPECT_EQ(content.segments.at("doc_a")[0].documentID, DocumentID("doc_b"));
}

TEST_F(ExportTest, OneUndecodableGraphRowFailsTheWholeExport) {
  execute("UPDATE nodes SET json = '{\"id\": \"node_1\"}' WHERE id = 'node_1'");
  EXPECT_NO_THROW(db().exportContent(true, true, false));
  EXPECT_THROW(db().exportContent(true, true, true), json::DecodingError);
}

}  // namespace
}  // namespace tessary::testing
