#include <gtest/gtest.h>

#include "IndexDatabaseFixture.h"

namespace tessary::testing {
namespace {

using TitleUpdateTest = IndexDatabaseTest;

TEST_F(TitleUpdateTest, ChangesOnlyTheTitleOfAnExistingRowAndAdvancesItsGeneration) {
  Document stored = makeDocument("doc_1", "Old", 100);
  stored.duration = 42;
  db().upsert(stored);
  Document stale = stored;
  stale.duration = 7;  // a copy read earlier: its other fields must not come back

  auto updated = db().updateTitle(DocumentID("doc_1"), "New");
  ASSERT_TRUE(updated);
  Document expected = stored;
  expected.title = "New";
  EXPECT_EQ(updated, expected);
  EXPECT_EQ(db().documentStrict(DocumentID("doc_1")), expected);
  EXPECT_EQ(scalarInt("SELECT source_generation FROM documents"), 2);

  auto stamped = db().updateTitle(DocumentID("doc_1"), "Newer", Date::fromReferenceSeconds(900));
  ASSERT_TRUE(stamped);
  EXPECT_EQ(stamped->updatedAt, Date::fromReferenceSeconds(900));
  EXPECT_EQ(stamped->duration, 42);
}

TEST_F(TitleUpdateTest, NoRowMeansNothingIsWritten) {
  EXPECT_EQ(db().updateTitle(DocumentID("gone"), "Title"), std::nullopt);
  EXPECT_EQ(rowCount("documents"), 0);
}

}  // namespace
}  // namespace tessary::testing
