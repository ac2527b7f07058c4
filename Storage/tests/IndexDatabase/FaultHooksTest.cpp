#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

struct HookFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HookCase {
  const char* step;
  std::function<void(IndexDatabase&)> operation;
};

class FaultHooksTest : public IndexDatabaseTest {
 protected:
  FaultHooksTest() {
    db().upsert(makeDocument("doc_1"));
    db().insert({makeSegment("seg_1", "doc_1", 0, "words", 0, 5)});
    db().upsert(makeOutput("out_1", "doc_1"));
  }

  // Every row of every table, as text: equal before and after means nothing changed.
  std::string everything() {
    std::string text;
    for (const char* table : {"documents", "segments", "fts_segments", "vectors", "outputs", "provenance"}) {
      sqlite::Statement statement = raw().prepare(std::string("SELECT * FROM ") + table + " ORDER BY 1");
      while (statement.step()) {
        for (int i = 0; i < statement.columnCount(); ++i) text += statement.text(i).value_or("NULL") + "|";
        text += "\n";
      }
    }
    return text;
  }
};

TEST_F(FaultHooksTest, EachNamedStepFailsItsOperationAndWritesNothing) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  const std::vector<HookCase> cases = {
      {"upsertDocument", [](IndexDatabase& db) { db.upsert(makeDocument("doc_1", "Renamed")); }},
      {"documentRead", [](IndexDatabase& db) { db.documentStrict(DocumentID("doc_1")); }},
      {"documentsRead", [](IndexDatabase& db) { db.allDocumentIDsStrict(); }},
      {"loadSource", [](IndexDatabase& db) { db.loadSource(DocumentID("doc_1")); }},
      {"reviewCaptures", [](IndexDatabase& db) { db.captures(Date()); }},
      {"reviewRead", [](IndexDatabase& db) { db.reviewRead(Date()); }},
      {"deleteDocument", [](IndexDatabase& db) { db.deleteDocument(DocumentID("doc_1")); }},
      {"replaceSegments",
       [&](IndexDatabase& db) {
         db.replaceSegments(DocumentID("doc_1"), {makeSegment("seg_2", "doc_1", 0, "new", 0, 5)}, snapshot);
       }},
      {"insertSegments", [](IndexDatabase& db) { db.insert({makeSegment("seg_2", "doc_1", 1, "more")}); }},
      {"segmentsRead", [](IndexDatabase& db) { db.segments(DocumentID("doc_1")); }},
      {"segmentsRead", [](IndexDatabase& db) { db.segmentsStrict({SegmentID("seg_1")}); }},
      {"upsertOutput", [&](IndexDatabase& db) { db.upsert(makeOutput("out_2", "doc_1"), snapshot); }},
      {"deleteOutput", [](IndexDatabase& db) { db.deleteOutput(OutputID("out_1")); }},
      {"outputsRead", [](IndexDatabase& db) { db.outputs(DocumentID("doc_1")); }},
      {"exportContent", [](IndexDatabase& db) { db.exportContent(true, true, true); }},
  };
  const std::string before = everything();
  for (const HookCase& c : cases) {
    std::vector<std::string> seen;
    IndexDatabase::setFaultInjector([&](std::string_view step, const std::filesystem::path& path) {
      seen.emplace_back(step);
      EXPECT_EQ(path, dbPath());
      if (step == c.step) throw HookFailure(std::string("hook refused ") + c.step);
    });
    try {
      c.operation(db());
      ADD_FAILURE() << c.step << " ran despite its hook";
    } catch (const HookFailure& error) {
      EXPECT_EQ(error.what(), std::string("hook refused ") + c.step);
    } catch (const IndexDatabase::ReviewReadError& error) {
      // The review reads wrap every failure, the hook's included.
      EXPECT_EQ(error.message(), std::string("hook refused ") + c.step);
    }
    EXPECT_THAT(seen, ::testing::ElementsAre(c.step));
    EXPECT_EQ(everything(), before) << c.step;
  }
}

TEST_F(FaultHooksTest, HookForOneStepLeavesOtherOperationsAlone) {
  IndexDatabase::setFaultInjector([](std::string_view step, const std::filesystem::path&) {
    if (step == "upsertDocument") throw HookFailure("no");
  });
  EXPECT_THROW(db().upsert(makeDocument("doc_2")), HookFailure);
  EXPECT_EQ(rowCount("documents"), 1);
  db().insert({makeSegment("seg_2", "doc_1", 1, "fine")});
  db().upsert(makeOutput("out_2", "doc_1"));
  EXPECT_EQ(db().segments(DocumentID("doc_1")).size(), 2u);
  EXPECT_EQ(db().outputs(DocumentID("doc_1")).size(), 2u);

  IndexDatabase::clearFaultInjector();
  EXPECT_FALSE(IndexDatabase::faultInjector());
  db().upsert(makeDocument("doc_2"));
  EXPECT_EQ(rowCount("documents"), 2);
}

}  // namespace
}  // namespace tessary::testing
