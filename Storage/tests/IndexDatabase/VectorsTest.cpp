#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Log/Log.h"
#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class VectorsTest : public IndexDatabaseTest {
 protected:
  std::vector<std::string> nearest(const std::vector<float>& query, std::size_t k) {
    std::vector<std::string> ids;
    for (const SegmentID& id : db().knn(query, k)) ids.push_back(id.rawValue());
    return ids;
  }
};

TEST_F(VectorsTest, RanksByCosineWithZeroForMismatchedLengths) {
  db().upsert({1, 0}, SegmentID("seg_a"));
  db().upsert({-1, 0}, SegmentID("seg_b"));
  db().upsert({1, 0, 0}, SegmentID("seg_c"));
  EXPECT_THAT(nearest({1, 0}, 10), ElementsAre("seg_a", "seg_c", "seg_b"));
  EXPECT_THAT(nearest({1, 0}, 2), ElementsAre("seg_a", "seg_c"));
  EXPECT_THAT(nearest({1, 0}, 0), IsEmpty());
  // An empty query scores every row 0 and keeps the read order.
  EXPECT_EQ(nearest({}, 3).size(), 3u);
}

TEST_F(VectorsTest, StoredFormIsLittleEndianFloatsAndOddLengthsAreTolerated) {
  db().upsert({1.0f, -2.5f}, SegmentID("seg_a"));
  EXPECT_EQ(scalarText("SELECT hex(embedding) FROM vectors"), "0000803F000020C0");

  db().upsert({0.5f}, SegmentID("seg_a"));  // replaces
  EXPECT_EQ(rowCount("vectors"), 1);
  EXPECT_EQ(scalarText("SELECT hex(embedding) FROM vectors"), "0000003F");

  // Seven bytes read as one float; NULL is never returned.
  execute("INSERT INTO vectors(segment_id, embedding) VALUES('seg_odd', X'0000803F000000')");
  execute("INSERT INTO vectors(segment_id, embedding) VALUES('seg_null', NULL)");
  EXPECT_THAT(nearest({1}, 10), ElementsAre("seg_a", "seg_odd"));
}

TEST_F(VectorsTest, FailuresAreLoggedNotThrown) {
  std::vector<std::string> lines;
  log::ScopedSink sink([&](std::string_view line) { lines.emplace_back(line); });
  execute("DROP TABLE vectors");
  EXPECT_NO_THROW(db().upsert({1}, SegmentID("seg_a")));
  EXPECT_THAT(db().knn({1}, 5), IsEmpty());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("[index] ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("[index] ", 0), 0u);
}

}  // namespace
}  // namespace tessary::testing
