#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Log/Log.h"
#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class SegmentsTest : public IndexDatabaseTest {
 protected:
  SegmentsTest() { db().upsert(makeDocument("doc_1")); }

  std::string counters(const std::string& doc = "doc_1") {
    return scalarText("SELECT source_generation || '/' || transcript_revision FROM documents WHERE id = ?",
                      doc)
        .value_or("none");
  }
  std::string provenanceSegment(const std::string& id) {
    return scalarText(
               "SELECT segment_id || '|' || json_extract(json, '$.segmentID') FROM provenance WHERE id = ?",
               id)
        .value_or("none");
  }
};

TEST_F(SegmentsTest, ReplaceSwapsTheTranscriptWithItsTextAndVectors) {
  db().insert(
      {makeSegment("seg_old1", "doc_1", 0, "old words"), makeSegment("seg_old2", "doc_1", 1, "older")});
  db().upsert({1.0f}, SegmentID("seg_old1"));
  ASSERT_EQ(counters(), "2/1");

  const std::vector<Segment> fresh = {makeSegment("seg_n1", "doc_1", 0, "new words", 0, 2, "Ana"),
                                      makeSegment("seg_n2", "doc_1", 1, "more", 2, 4)};
  db().replaceSegments(DocumentID("doc_1"), fresh);
  EXPECT_EQ(counters(), "3/2");
  EXPECT_EQ(db().segments(DocumentID("doc_1")), fresh);
  EXPECT_EQ(
      scalarText("SELECT group_concat(segment_id) FROM (SELECT segment_id FROM fts_segments ORDER BY 1)"),
      "seg_n1,seg_n2");
  EXPECT_EQ(rowCount("vectors"), 0);
  EXPECT_THAT(db().searchText("words"), ElementsAre(SegmentID("seg_n1")));
}

TEST_F(SegmentsTest, StaleReplaceChangesNothing) {
  const SourceSnapshot snapshot = db().snapshot(DocumentID("doc_1"));
  db().insert({makeSegment("seg_1", "doc_1", 0, "kept words")});
  EXPECT_THROW(
      db().replaceSegments(DocumentID("doc_1"), {makeSegment("seg_2", "doc_1", 0, "lost")}, snapshot),
      IndexDatabase::StaleWrite);
  EXPECT_EQ(counters(), "2/1");
  EXPECT_EQ(scalarText("SELECT group_concat(id) FROM segments"), "seg_1");
  EXPECT_EQ(scalarText("SELECT group_concat(segment_id) FROM fts_segments"), "seg_1");
}

TEST_F(SegmentsTest, ReplaceWithEmptyListLeavesProvenanceNamingRemovedSegments) {
  db().insert({makeSegment("seg_1", "doc_1", 0, "words", 0, 5)});
  putProvenance(makeProvenance("prov_1", "node_1", "seg_1"));
  db().replaceSegments(DocumentID("doc_1"), {});
  EXPECT_EQ(rowCount("segments"), 0);
  EXPECT_EQ(rowCount("fts_segments"), 0);
  EXPECT_EQ(provenanceSegment("prov_1"), "seg_1|seg_1");
}

struct CarryCase {
  const char* name;
  std::optional<double> oldStart, oldEnd;
  std::vector<Segment> fresh;
  const char* expected;  // where prov_1 points afterwards (column|json)
};

class ProvenanceCarryTest : public SegmentsTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(ProvenanceCarryTest, CitationFollowsTheLargestOverlap) {
  const CarryCase& c = GetParam();
  db().insert({makeSegment("seg_old", "doc_1", 0, "old", c.oldStart, c.oldEnd)});
  putProvenance(makeProvenance("prov_1", "node_1", "seg_old"));
  // A citation that names another segment is never touched.
  putProvenance(makeProvenance("prov_other", "node_1", "seg_elsewhere"));

  db().replaceSegments(DocumentID("doc_1"), c.fresh);
  EXPECT_EQ(provenanceSegment("prov_1"), c.expected);
  EXPECT_EQ(provenanceSegment("prov_other"), "seg_elsewhere|seg_elsewhere");
  // Every other member of the JSON is unchanged.
  EXPECT_EQ(
      scalarText("SELECT json_extract(json, '$.refID') || json_extract(json, '$.refKind') FROM provenance "
                 "WHERE id = 'prov_1'"),
      "node_1node");
}

Segment timed(const char* id, std::optional<double> start, std::optional<double> end) {
  return IndexDatabaseTest::makeSegment(id, "doc_1", 0, "x", start, end);
}

INSTANTIATE_TEST_SUITE_P(
    Overlaps, ProvenanceCarryTest,
    ::testing::Values(
        CarryCase{
            "LargestOverlapWins", 10, 20, {timed("seg_a", 5, 12), timed("seg_b", 12, 30)}, "seg_b|seg_b"},
        CarryCase{"TieGoesToTheEarlierInTheList",
                  10,
                  20,
                  {timed("seg_a", 8, 12), timed("seg_b", 18, 22)},
                  "seg_a|seg_a"},
        CarryCase{"UntimedNewSegmentsDoNotCount",
                  10,
                  20,
                  {timed("seg_a", std::nullopt, 30), timed("seg_b", 19, 40)},
                  "seg_b|seg_b"},
        CarryCase{"UntimedOldSegmentKeepsItsCitation",
                  std::nullopt,
                  20,
                  {timed("seg_a", 0, 30)},
                  "seg_old|seg_old"},
        CarryCase{"EmptySpanKeepsItsCitation", 10, 10, {timed("seg_a", 0, 30)}, "seg_old|seg_old"},
        CarryCase{"TouchingIsNoOverlap",
                  10,
                  20,
                  {timed("seg_a", 20, 30), timed("seg_b", 0, 10)},
                  "seg_old|seg_old"},
        CarryCase{"SameSegmentAgainKeepsIt",
                  10,
                  20,
                  {timed("seg_old", 10, 20), timed("seg_b", 20, 30)},
                  "seg_old|seg_old"}),
    [](const ::testing::TestParamInfo<CarryCase>& info) { return info.param.name; });

TEST_F(SegmentsTest, CarriedCitationIsCarriedAgainWhenALaterOldSegmentBearsItsNewID) {
  // Old A (0-10) maps to new "seg_b"; old "seg_b" (10-20) then maps to "seg_c":
  // the chained move is the documented effect of applying the moves in order.
  db().insert({makeSegment("seg_a", "doc_1", 0, "a", 0, 10), makeSegment("seg_b", "doc_1", 1, "b", 10, 20)});
  putProvenance(makeProvenance("prov_a", "node_1", "seg_a"));
  db().replaceSegments(DocumentID("doc_1"), {timed("seg_b", 0, 10), timed("seg_c", 10, 20)});
  EXPECT_EQ(provenanceSegment("prov_a"), "seg_c|seg_c");
}

TEST_F(SegmentsTest, IdOwnedByAnotherDocumentFailsTheWholeReplace) {
  db().upsert(makeDocument("doc_2"));
  db().insert({makeSegment("seg_theirs", "doc_2", 0, "theirs"), makeSegment("seg_mine", "doc_1", 0, "mine")});
  EXPECT_THROW(db().replaceSegments(DocumentID("doc_1"), {makeSegment("seg_theirs", "doc_1", 0, "stolen")}),
               sqlite::Error);
  EXPECT_EQ(scalarText("SELECT document_id FROM segments WHERE id = 'seg_mine'"), "doc_1");
  EXPECT_EQ(scalarText("SELECT text FROM segments WHERE id = 'seg_theirs'"), "theirs");
  EXPECT_EQ(counters("doc_1"), "2/1");
  EXPECT_EQ(rowCount("fts_segments"), 2);
}

TEST_F(SegmentsTest, InsertBumpsEachDocumentOnceAndOverwritesByID) {
  db().upsert(makeDocument("doc_2"));
  db().insert({makeSegment("seg_1", "doc_1", 0, "one"), makeSegment("seg_2", "doc_1", 1, "two"),
               makeSegment("seg_3", "doc_2", 0, "three")});
  EXPECT_EQ(counters("doc_1"), "2/1");
  EXPECT_EQ(counters("doc_2"), "2/1");

  db().insert({makeSegment("seg_1", "doc_1", 0, "rewritten")});
  EXPECT_EQ(rowCount("segments"), 3);
  EXPECT_THAT(db().searchText("one"), IsEmpty());
  EXPECT_THAT(db().searchText("rewritten"), ElementsAre(SegmentID("seg_1")));

  db().insert({});
  EXPECT_EQ(counters("doc_1"), "3/2");
}

TEST_F(SegmentsTest, SpeakerFilterIsExactAndInIdxOrder) {
  db().insert({makeSegment("seg_3", "doc_1", 3, "c", std::nullopt, std::nullopt, "Others"),
               makeSegment("seg_1", "doc_1", 1, "a", std::nullopt, std::nullopt, "Others"),
               makeSegment("seg_2", "doc_1", 2, "b", std::nullopt, std::nullopt, "others")});
  const auto others = db().segments(DocumentID("doc_1"), std::string("Others"));
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0].id, SegmentID("seg_1"));
  EXPECT_EQ(others[1].id, SegmentID("seg_3"));
  EXPECT_EQ(db().segments(DocumentID("doc_1")).size(), 3u);
}

TEST_F(SegmentsTest, StrictReaderRefusesRowsThatDisagreeWithTheirJSON) {
  db().insert({makeSegment("seg_1", "doc_1", 0, "a"), makeSegment("seg_2", "doc_1", 1, "b")});
  const std::string seg2JSON = *scalarText("SELECT json FROM segments WHERE id = 'seg_2'");

  execute("UPDATE segments SET id = 'seg_x' WHERE id = 'seg_2'");
  try {
    db().segments(DocumentID("doc_1"));
    FAIL();
  } catch (const IndexDatabase::SegmentIntegrityError& error) {
    EXPECT_EQ(error, IndexDatabase::SegmentIntegrityError::idDisagrees("seg_x", "seg_2"));
    EXPECT_STREQ(error.what(), "segment row seg_x contains segment seg_2");
  }

  execute("UPDATE segments SET id = 'seg_2', document_id = NULL WHERE id = 'seg_x'");
  try {
    db().segmentsStrict({SegmentID("seg_2")});
    FAIL();
  } catch (const IndexDatabase::SegmentIntegrityError& error) {
    EXPECT_STREQ(error.what(), "segment seg_2 is filed under document (null) but claims doc_1");
  }
  // The lenient reader makes no such check.
  EXPECT_EQ(db().segments(std::vector<SegmentID>{SegmentID("seg_2")}).size(), 1u);
}

TEST_F(SegmentsTest, ReadsByID) {
  db().insert({makeSegment("seg_1", "doc_1", 0, "a"), makeSegment("seg_2", "doc_1", 1, "b"),
               makeSegment("seg_3", "doc_1", 2, "c")});
  int hookCalls = 0;
  IndexDatabase::setFaultInjector([&](std::string_view, const std::filesystem::path&) { ++hookCalls; });
  EXPECT_THAT(db().segmentsStrict({}), IsEmpty());
  EXPECT_EQ(hookCalls, 0);

  const auto strict = db().segmentsStrict(
      {SegmentID("seg_3"), SegmentID("seg_1"), SegmentID("seg_1"), SegmentID("seg_none")});
  EXPECT_EQ(strict.size(), 2u);
  EXPECT_EQ(hookCalls, 1);

  std::vector<std::string> lines;
  log::ScopedSink sink([&](std::string_view line) { lines.emplace_back(line); });
  execute("UPDATE segments SET json = 'broken' WHERE id = 'seg_2'");
  const auto lenient =
      db().segments(std::vector<SegmentID>{SegmentID("seg_1"), SegmentID("seg_2"), SegmentID("seg_3")});
  std::vector<std::string> ids;
  for (const Segment& s : lenient) ids.push_back(s.id.rawValue());
  EXPECT_THAT(ids, UnorderedElementsAre("seg_1", "seg_3"));
  EXPECT_THROW(db().segmentsStrict({SegmentID("seg_2")}), json::DecodingError);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("[index] "));
  EXPECT_THAT(lines[0], HasSubstr("seg_2"));
}

TEST_F(SegmentsTest, TalkTimePerSpeakerLargestFirst) {
  EXPECT_THAT(db().talkTime(DocumentID("doc_1")), IsEmpty());
  db().insert({makeSegment("seg_1", "doc_1", 0, "a", 0, 5, "Ana"),
               makeSegment("seg_2", "doc_1", 1, "b", 10, 12, "Ana"),
               makeSegment("seg_3", "doc_1", 2, "c", std::nullopt, 9, "Bo"),
               makeSegment("seg_4", "doc_1", 3, "d", 3, std::nullopt, "Cy"),
               makeSegment("seg_5", "doc_1", 4, "e", 0, 100)});
  EXPECT_THAT(db().talkTime(DocumentID("doc_1")),
              ElementsAre(IndexDatabase::TalkTime{"Bo", 9}, IndexDatabase::TalkTime{"Ana", 7},
                          IndexDatabase::TalkTime{"Cy", -3}));
}

TEST_F(SegmentsTest, SearchTextUsesTheQueryAsAnFTS5Expression) {
  db().upsert(makeDocument("doc_2"));
  db().insert({makeSegment("seg_1", "doc_1", 0, "budget review tomorrow"),
               makeSegment("seg_2", "doc_2", 0, "budget freeze"),
               makeSegment("seg_3", "doc_1", 1, "holiday plans")});
  EXPECT_THAT(db().searchText("budget"), UnorderedElementsAre(SegmentID("seg_1"), SegmentID("seg_2")));
  EXPECT_THAT(db().searchText("budget", DocumentID("doc_2")), ElementsAre(SegmentID("seg_2")));
  EXPECT_THAT(db().searchText("budget OR holiday", DocumentID("doc_1")),
              UnorderedElementsAre(SegmentID("seg_1"), SegmentID("seg_3")));
  EXPECT_THAT(db().searchText("budg*"), UnorderedElementsAre(SegmentID("seg_1"), SegmentID("seg_2")));
  // A quote inside the query is FTS5 syntax, not an injection.
  EXPECT_THAT(db().searchText("\"budget review\""), ElementsAre(SegmentID("seg_1")));

  std::vector<std::string> lines;
  log::ScopedSink sink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_THAT(db().searchText("\"unbalanced"), IsEmpty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("[index] searchText failed"));
}

}  // namespace
}  // namespace tessary::testing
