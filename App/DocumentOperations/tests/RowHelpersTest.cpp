#include "App/DocumentOperations/RowHelpers.h"

#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "PlainModel.h"

namespace tessary::docops::testing {
namespace {

using RowHelpersTest = LibraryTest;

TEST_F(RowHelpersTest, DeletingRowsSendsOnlyStoredRecordingsToTheBatch) {
  addRecording("doc-a");
  PlainModel model;
  model.rows = {{"row-a", std::string("doc-a")}, {"row-demo", std::nullopt}};
  deleteRows(model, DocumentModel::RowList::transcripts, {"row-demo"});
  EXPECT_EQ(model.reloads, 0);  // no stored recording: no batch
  deleteRows(model, DocumentModel::RowList::transcripts, {"row-demo", "row-a"});
  EXPECT_EQ(model.reloads, 1);
  EXPECT_FALSE(db().documentStrict(DocumentID("doc-a")));
}

TEST(RowAnswers, AcceptedMeAndSpeakers) {
  Vault::ActionItem item;
  item.text = "  Call The Bank ";
  const std::set<std::string> keys{"text:doc-1|call the bank"};
  EXPECT_TRUE(isAccepted(item, "doc-1", keys));
  EXPECT_FALSE(isAccepted(item, "doc-2", keys));
  const std::set<std::string> aliases{"i", "me", "myself", "my", "sam lee", "sam"};
  EXPECT_TRUE(isMe(" Me ", aliases));
  EXPECT_TRUE(isMe("SAM", aliases));
  EXPECT_FALSE(isMe("  ", aliases));
  EXPECT_FALSE(isMe(std::nullopt, aliases));
  EXPECT_EQ(speakersLabel(0), "Speakers not identified");
  EXPECT_EQ(speakersLabel(1), "1 speaker");
  EXPECT_EQ(speakersLabel(3), "3 speakers");
}

}  // namespace
}  // namespace tessary::docops::testing
