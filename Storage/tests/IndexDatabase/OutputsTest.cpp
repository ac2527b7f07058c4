#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class OutputsTest : public IndexDatabaseTest {
 protected:
  OutputsTest() {
    db().upsert(makeDocument("doc_1"));
    db().insert({makeSegment("seg_1", "doc_1", 0, "words")});  // revision 1, generation 2
  }
  std::string counters() {
    return scalarText("SELECT source_generation || '/' || transcript_revision FROM documents")
        .value_or("none");
  }
};

TEST_F(OutputsTest, GuardedWriteStampsTheSnapshotRevision) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  Output output = makeOutput("out_1", "doc_1", OutputKind::translation(Language("de")));
  output.transcriptRevision = 42;
  db().upsert(output, snapshot);
  const auto stored = db().outputs(DocumentID("doc_1"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].transcriptRevision, 1);

  // Without a snapshot the output is stored as given.
  db().upsert(output);
  EXPECT_EQ(db().outputs(DocumentID("doc_1"))[0].transcriptRevision, 42);
}

TEST_F(OutputsTest, StaleSnapshotChangesNothing) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  db().replaceSegments(DocumentID("doc_1"), {makeSegment("seg_2", "doc_1", 0, "again")});
  const std::string before = counters();
  EXPECT_THROW(db().upsert(makeOutput("out_1", "doc_1"), snapshot), IndexDatabase::StaleWrite);
  EXPECT_EQ(rowCount("outputs"), 0);
  EXPECT_EQ(counters(), before);
}

TEST_F(OutputsTest, OnlySummariesAdvanceTheGeneration) {
  struct Case {
    OutputKind kind;
    const char* countersAfter;
  };
  const Case cases[] = {{OutputKind::summary("action-items"), "3/1"},
                        {OutputKind::translation(Language("fr")), "3/1"},
                        {OutputKind::create("email"), "3/1"},
                        {OutputKind::summary("edited"), "4/1"}};
  int n = 0;
  for (const Case& c : cases) {
    db().upsert(makeOutput("out_" + std::to_string(++n), "doc_1", c.kind));
    EXPECT_EQ(counters(), c.countersAfter) << c.kind.kind() << " " << c.kind.subtype();
  }
}

TEST_F(OutputsTest, RewriteKeepsTheFirstDocumentAndCreationTime) {
  db().upsert(makeDocument("doc_2"));
  db().upsert(makeOutput("out_a", "doc_1", OutputKind::create("email"), 100));
  db().upsert(makeOutput("out_b", "doc_1", OutputKind::create("email"), 200));
  Output moved = makeOutput("out_a", "doc_2", OutputKind::create("memo"), 300);
  db().upsert(moved);

  const auto listed = db().outputs(DocumentID("doc_1"));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], moved);  // still first by its first created_at, with the new JSON
  EXPECT_EQ(listed[1].id, OutputID("out_b"));
  EXPECT_THAT(db().outputs(DocumentID("doc_2")), IsEmpty());
}

TEST_F(OutputsTest, DeleteReportsWhetherARowWent) {
  db().upsert(makeOutput("out_1", "doc_1"));
  EXPECT_TRUE(db().deleteOutput(OutputID("out_1")));
  EXPECT_FALSE(db().deleteOutput(OutputID("out_1")));
}

TEST_F(OutputsTest, OneBrokenRowFailsTheListing) {
  db().upsert(makeOutput("out_1", "doc_1"));
  db().upsert(makeOutput("out_2", "doc_1"));
  execute("UPDATE outputs SET json = '{}' WHERE id = 'out_2'");
  EXPECT_THROW(db().outputs(DocumentID("doc_1")), json::DecodingError);
}

}  // namespace
}  // namespace tessary::testing
